// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <sys/socket.h>

namespace drevolk::test {

// The far end of one loopback connection, scripted by the test: once the request (anything up to
// a blank line) is in, it writes the given pieces a pause apart and then ends the connection the
// chosen way, writes without end as fast as the client reads, or holds the connection open in
// silence.
class LoopbackPeer : public QObject {
public:
    enum class Ending { Close, Reset, Endless, Hold };

    LoopbackPeer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            peer_ = server_.nextPendingConnection();
            connect(peer_, &QTcpSocket::readyRead, this, &LoopbackPeer::onRequest);
            connect(peer_, &QTcpSocket::disconnected, this, [this] { clientGone = true; });
            connect(peer_, &QTcpSocket::errorOccurred, this, [this] { clientGone = true; });
        });
        connect(&pacer_, &QTimer::timeout, this, &LoopbackPeer::writeNext);
    }

    quint16 port() const { return server_.serverPort(); }

    void answer(std::deque<std::string> pieces, int pauseMs, Ending ending)
    {
        pieces_ = std::move(pieces);
        pacer_.setInterval(pauseMs);
        ending_ = ending;
    }

    // Body bytes written after the pieces, for an endless answer.
    std::size_t endlessWritten = 0;
    // The client closed or dropped the connection.
    bool clientGone = false;

private:
    void onRequest()
    {
        request_ += peer_->readAll().toStdString();
        if (!started_ && request_.find("\r\n\r\n") != std::string::npos) {
            started_ = true;
            writeNext();
            pacer_.start();
        }
    }

    void writeNext()
    {
        if (!pieces_.empty()) {
            const std::string piece = std::move(pieces_.front());
            pieces_.pop_front();
            peer_->write(piece.data(), static_cast<qint64>(piece.size()));
            return;
        }
        pacer_.stop();
        switch (ending_) {
        case Ending::Close:
            peer_->disconnectFromHost();
            break;
        case Ending::Reset: {
            peer_->waitForBytesWritten(1000);
            const linger hard{1, 0};
            ::setsockopt(static_cast<int>(peer_->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                         sizeof hard);
            peer_->abort();
            break;
        }
        case Ending::Endless:
            connect(peer_, &QTcpSocket::bytesWritten, this, &LoopbackPeer::writeMore);
            writeMore();
            break;
        case Ending::Hold:
            break;
        }
    }

    void writeMore()
    {
        static const std::string chunk(16 * 1024, 'e');
        while (peer_->bytesToWrite() < 64 * 1024) {
            peer_->write(chunk.data(), static_cast<qint64>(chunk.size()));
            endlessWritten += chunk.size();
        }
    }

    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    QTimer pacer_;
    std::deque<std::string> pieces_;
    Ending ending_ = Ending::Close;
    std::string request_;
    bool started_ = false;
};

} // namespace drevolk::test
