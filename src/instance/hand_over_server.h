// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instance/hand_over_message.h"

#include <QLocalServer>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace drevolk {

// The running window's end of the channel: takes what later starts hand over on its listening
// socket, answers each with the window's own verdict, and never waits. A peer that says something
// else, too much, or nothing for a while is dropped; so are peers beyond a handful at once.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    // Takes a hand-over at once and says why it refused it, or nothing when it took it. Called
    // from inside a socket's handler, so it must not run a nested event loop.
    using Taker = std::function<std::optional<std::string>(const HandOver&)>;

    // Serves `listeningSocket`, which it takes over (and closes, removing its name, when it ends);
    // with -1 it serves nothing.
    HandOverServer(int listeningSocket, Taker taker, QObject* parent = nullptr);

    bool isServing() const { return server_.isListening(); }

private:
    void takeConnections();

    Taker taker_;
    // Counted down as each peer goes, which may be while the server itself ends: made first.
    int peers_ = 0;
    QLocalServer server_;
};

} // namespace drevolk
