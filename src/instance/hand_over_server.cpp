// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_server.h"

#include <QLocalSocket>
#include <QTimer>
#include <memory>
#include <utility>

namespace drevolk {
namespace {

// At most this many peers are held at once; any connection beyond that is aborted on arrival.
constexpr int MaxPeers = 8;
// A later start says its line at once; one that stays silent this long is dropped.
constexpr int PeerPatienceMs = 5000;
// This caps both the socket's read buffer and each read; the reader enforces the line limit
// itself.
constexpr qint64 ReadChunk = 4096;

void drop(QLocalSocket* peer)
{
    peer->abort();
    // deleteLater is used because drop may run inside one of this peer's own signal handlers.
    peer->deleteLater();
}

} // namespace

HandOverServer::HandOverServer(int listeningSocket, Taker taker, QObject* parent)
    : QObject(parent), taker_(std::move(taker))
{
    if (listeningSocket < 0)
        return;
    connect(&server_, &QLocalServer::newConnection, this, &HandOverServer::takeConnections);
    server_.listen(listeningSocket);
}

void HandOverServer::takeConnections()
{
    while (QLocalSocket* peer = server_.nextPendingConnection()) {
        if (peers_ >= MaxPeers) {
            drop(peer);
            continue;
        }
        ++peers_;
        // The count goes down on destruction, not on disconnect, so each way a peer ends (dropped,
        // timed out or disconnected) lowers it exactly once.
        connect(peer, &QObject::destroyed, this, [this] { --peers_; });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        peer->setReadBufferSize(ReadChunk);
        // As a child of the peer, the timer is destroyed with it and cannot fire on a deleted
        // socket.
        auto* patience = new QTimer(peer);
        patience->setSingleShot(true);
        connect(patience, &QTimer::timeout, peer, [peer] { drop(peer); });
        patience->start(PeerPatienceMs);

        // The shared reader lives as long as this connection's handler, which goes away with the
        // peer.
        auto reader = std::make_shared<HandOverReader>();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, reader] {
            // Answered already: whatever else comes is not read.
            if (reader->state() != HandOverReader::State::Incomplete)
                return;
            // Reading stops as soon as the reader has decided, so any bytes after the line stay
            // unread.
            while (reader->state() == HandOverReader::State::Incomplete &&
                   peer->bytesAvailable() > 0) {
                const QByteArray bytes = peer->read(ReadChunk);
                reader->take({bytes.constData(), static_cast<std::size_t>(bytes.size())});
            }
            switch (reader->state()) {
            case HandOverReader::State::Incomplete:
                return;
            case HandOverReader::State::Invalid:
                drop(peer);
                return;
            case HandOverReader::State::Complete:
                break;
            }
            // The peer is answered only once the window holds the address, or has said why not.
            const std::string answer =
                handOverAnswer(taker_(HandOver{reader->address(), reader->activation()}));
            peer->write(answer.data(), static_cast<qint64>(answer.size()));
            // disconnectFromServer lets the pending answer be written first; the disconnected
            // signal then deletes the peer.
            peer->disconnectFromServer();
        });
    }
}

} // namespace drevolk
