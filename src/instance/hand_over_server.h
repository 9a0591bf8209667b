// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instance/hand_over_message.h"

#include <QLocalServer>
#include <QObject>
#include <optional>
#include <string>

namespace drevolk {

// The running window's end of the channel: takes what later starts hand over on its listening
// socket, answers each, and never waits. A peer that says something else, too much, or nothing
// for a while is dropped; so are peers beyond a handful at once.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    // Serves `listeningSocket`, which it takes over (and closes, removing its name, when it ends);
    // with -1 it serves nothing.
    explicit HandOverServer(int listeningSocket, QObject* parent = nullptr);

    bool isServing() const { return server_.isListening(); }

signals:
    // A later start has handed over, with its address if it gave one and the tokens that let the
    // window come forward for it. Raised from the event loop, never from inside a socket's
    // handler, so whoever takes it may run a nested loop.
    void handedOver(const std::optional<std::string>& address, const Activation& activation);

private:
    void takeConnections();

    // Counted down as each peer goes, which may be while the server itself ends: made first.
    int peers_ = 0;
    QLocalServer server_;
};

} // namespace drevolk
