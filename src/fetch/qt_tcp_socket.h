#pragma once

#include "fetch/tcp_socket.h"

#include <QAbstractSocket>
#include <map>

class QTcpSocket;

namespace drevolk {

// The TCP client over QTcpSocket. Error's number is Qt's kind of socket error, its scode the
// system's error number (0 when Qt gives none). A peer's orderly close is the Closed event; a
// connection reset or otherwise lost is an Error, though Qt reports both as a remote close.
class QtTcpSocket : public TcpSocket {
    Q_OBJECT
public:
    explicit QtTcpSocket(QObject* parent = nullptr);
    ~QtTcpSocket() override;

    // Tests only: host names answered from this table instead of the name service.
    void setHostAddresses(std::map<std::string, std::string> addresses);

    void Close() override;
    void setRemotePort(std::int32_t port) override;
    void setRemoteHost(const std::string& host) override;
    void Connect() override;
    void SendData(std::string_view data) override;
    std::string GetData() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onConnected();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onDisconnected();
    void watchForLostConnection();
    // Whether `object` is part of the current connection's socket, not of a dropped one.
    bool belongsToSocket(const QObject* object) const;
    // `number` is Qt's kind of socket error; `scode` the system's error number, 0 when Qt has none.
    void fail(int number, const std::string& description, std::int32_t scode);

    QTcpSocket* socket_ = nullptr;
    std::map<std::string, std::string> hostAddresses_;
    std::string remoteHost_;
    std::int32_t remotePort_ = 0;
    // Counts connections, so that a report meant for a dropped one is not delivered.
    std::uint64_t generation_ = 0;
    bool ended_ = false;
    // A system error seen on the socket before Qt took it for a close: reset, timed out, ...
    int lostError_ = 0;
};

} // namespace drevolk
