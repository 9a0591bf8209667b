// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instance/hand_over_server.h"

#include <QObject>
#include <QTimer>
#include <optional>
#include <string>
#include <vector>

namespace drevolk {

class MainWindow;

// Where addresses reach the window: those later starts hand over, and the one of its own command
// line. Each brings the window up, then goes to Form1 as if typed and clicked, but only from the
// window's own event loop: while a modal box runs a loop of its own, where the user could not click
// either, the addresses wait, in the order they came, until the box is gone.
class AddressInbox : public QObject {
    Q_OBJECT
public:
    // Serves `listeningSocket` (see HandOverServer); -1 serves nothing.
    AddressInbox(MainWindow& window, int listeningSocket);

    // With no address, the window only comes up; with the tokens of a later start, it comes
    // forward as the desktop allows that start's window to.
    void take(const std::optional<std::string>& address, const Activation& activation = {});

private:
    void deliver();

    MainWindow& window_;
    HandOverServer server_;
    std::vector<std::string> waiting_;
    QTimer delivery_;
};

} // namespace drevolk
