// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instance/hand_over_server.h"

#include <QObject>
#include <optional>
#include <string>

namespace drevolk {

class MainWindow;

// Where addresses reach the window: those later starts hand over, and the one of its own command
// line. Each brings the window up and goes straight into the window's line of jobs, box or no box.
class AddressInbox : public QObject {
    Q_OBJECT
public:
    // Serves `listeningSocket` (see HandOverServer); -1 serves nothing.
    AddressInbox(MainWindow& window, int listeningSocket);

    // With no address, the window only comes up; with the tokens of a later start, it comes
    // forward as the desktop allows that start's window to. Why the address was refused, or
    // nothing when it is in the line.
    std::optional<std::string> take(const std::optional<std::string>& address,
                                    const Activation& activation = {});

private:
    MainWindow& window_;
    HandOverServer server_;
};

} // namespace drevolk
