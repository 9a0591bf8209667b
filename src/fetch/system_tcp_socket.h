// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fetch/tcp_socket.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

class QHostInfo;
class QSocketNotifier;
class QTimer;

namespace drevolk {

// How long the socket waits before it gives up on a connection.
struct SocketTimeouts {
    // From Connect to the connection being open: the name's lookup and every address tried.
    std::chrono::milliseconds connect = std::chrono::seconds(30);
    // An open connection over which the server sends no byte for this long has failed.
    std::chrono::milliseconds silence = std::chrono::seconds(60);
};

// The TCP client: a non-blocking system socket watched by notifiers of its own, the name looked up
// with QHostInfo. Error's number is Qt's kind of socket error (QAbstractSocket::SocketError), its
// scode the system's error number (0 when there is none, as for the socket's own time limits).
//
// What the kernel says is what is reported: a read of 0 bytes is the peer's orderly close (Closed),
// a failed read (ECONNRESET, ETIMEDOUT, ...) a lost connection (Error). Every byte received is
// announced with DataArrival before either.
//
// Bytes are announced as they come, also while a handler of an earlier DataArrival runs a nested
// event loop (a modal box): the nested handler may take them. The socket holds at most
// BufferLimit bytes that nobody has taken; past that it stops reading, so the kernel's window
// holds the sender back, and reads on once the bytes are taken.
//
// The waits are bounded (SocketTimeouts): a connection not made in time, or a server silent for
// too long, is an Error, and a silent connection is dropped. While the socket itself holds the
// sender back, the server's silence is not counted.
class SystemTcpSocket : public TcpSocket {
    Q_OBJECT
public:
    static constexpr std::size_t BufferLimit = 256 * 1024;

    explicit SystemTcpSocket(SocketTimeouts timeouts = {}, QObject* parent = nullptr);
    ~SystemTcpSocket() override;

    // Tests only: host names answered from this table, each with its addresses in the order they
    // are tried, instead of by the name service.
    void setHostAddresses(std::map<std::string, std::vector<std::string>> addresses);

    void Close() override;
    void setRemotePort(std::int32_t port) override;
    void setRemoteHost(const std::string& host) override;
    void Connect() override;
    void SendData(std::string_view data) override;
    std::string GetData() override;

    // Bytes received and not yet taken.
    std::size_t buffered() const { return received_.size(); }

private:
    // How the peer ended the connection, as the kernel said; reported once every byte is taken.
    enum class PeerEnd { None, Closed, Lost };

    Q_SLOT void onLookedUp(const QHostInfo& info);
    void tryAddresses(QList<QHostAddress> addresses);
    void connectToNext();
    void onWritable();
    void onReadable();
    void onTimeout();
    void failToConnectInTime();
    void flush();
    // Reading stops and goes on again with the silence count.
    void holdReading();
    void resumeReading();
    // Announces bytes not yet announced, then the end once every byte has been taken.
    void deliver();
    void deliverLater();
    // Drops the connection and anything under way; no event follows for it.
    void drop();
    // `number` is Qt's kind of socket error, `scode` the system's error number or 0.
    void fail(int number, const std::string& description, std::int32_t scode);
    void failLater(int number, const std::string& description, std::int32_t scode);

    SocketTimeouts timeouts_;
    std::map<std::string, std::vector<std::string>> hostAddresses_;
    std::string remoteHost_;
    std::int32_t remotePort_ = 0;
    // Counts connections, so that a report meant for a dropped one is not delivered.
    std::uint64_t generation_ = 0;
    int lookupId_ = -1;
    QList<QHostAddress> addresses_;
    int lastConnectError_ = 0;
    // Until the connection is open: when connecting must have succeeded.
    QDeadlineTimer connectDeadline_;
    // Until the connection is open it bounds the lookup or the address being tried; then it
    // counts the server's silence.
    QTimer* timer_;
    // Since the last byte came, or since reading last went on after a hold.
    QElapsedTimer sinceLastByte_;
    int descriptor_ = -1;
    QSocketNotifier* readable_;
    QSocketNotifier* writable_;
    bool connected_ = false;
    std::string received_;
    std::string unsent_;
    // Bytes read so far and bytes announced so far: a DataArrival is raised for new bytes only.
    std::uint64_t readCount_ = 0;
    std::uint64_t announcedCount_ = 0;
    PeerEnd peerEnd_ = PeerEnd::None;
    int lostError_ = 0;
    // The connection's last event (Closed or Error) has been raised, or Close dropped it: nothing
    // more is raised for it.
    bool endReported_ = false;
};

} // namespace drevolk
