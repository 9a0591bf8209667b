/*
 * Adapts QTcpSocket to the TcpSocket events: Connect builds a fresh Qt socket, wires its signals
 * to the handlers here, and connects to the test table's address when it has one for the host.
 * Every report of an end goes through fail or onDisconnected, which share ended_ so that at most
 * one Error or Closed reaches the caller per connection. Once connected, an event filter on the
 * socket's read notifier samples SO_ERROR before Qt reads, so that a reset Qt would call a remote
 * close surfaces as an Error. Close bumps generation_, which stops queued reports meant for a
 * dropped socket.
 */
#include "fetch/qt_tcp_socket.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <sys/socket.h>
#include <utility>

namespace drevolk {

QtTcpSocket::QtTcpSocket(QObject* parent) : TcpSocket(parent) {}

QtTcpSocket::~QtTcpSocket()
{
    Close();
}

void QtTcpSocket::setHostAddresses(std::map<std::string, std::string> addresses)
{
    hostAddresses_ = std::move(addresses);
}

void QtTcpSocket::Close()
{
    ++generation_;
    if (socket_ == nullptr)
        return;
    // Disconnected first, so the aborted socket's signals reach no handler; deleteLater rather
    // than delete, since this may run inside one of that socket's own signals.
    QTcpSocket* dropped = std::exchange(socket_, nullptr);
    dropped->disconnect(this);
    dropped->abort();
    dropped->deleteLater();
}

void QtTcpSocket::setRemotePort(std::int32_t port)
{
    remotePort_ = port;
}

void QtTcpSocket::setRemoteHost(const std::string& host)
{
    remoteHost_ = host;
}

void QtTcpSocket::Connect()
{
    Close();
    ended_ = false;
    lostError_ = 0;
    if (remotePort_ < 1 || remotePort_ > 65535) {
        const auto generation = generation_;
        const std::string description = "Invalid port number " + std::to_string(remotePort_);
        // Reported from the event loop, not from inside Connect; the generation check drops it if
        // Close or another Connect came first.
        QTimer::singleShot(0, this, [this, generation, description] {
            if (generation == generation_)
                fail(QAbstractSocket::UnsupportedSocketOperationError, description, 0);
        });
        return;
    }
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &QtTcpSocket::onConnected);
    connect(socket_, &QTcpSocket::readyRead, this,
            [this] { emit DataArrival(static_cast<int>(socket_->bytesAvailable())); });
    connect(socket_, &QTcpSocket::errorOccurred, this, &QtTcpSocket::onErrorOccurred);
    connect(socket_, &QTcpSocket::disconnected, this, &QtTcpSocket::onDisconnected);
    const auto mapped = hostAddresses_.find(remoteHost_);
    const std::string& host = mapped == hostAddresses_.end() ? remoteHost_ : mapped->second;
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(remotePort_));
}

void QtTcpSocket::SendData(std::string_view data)
{
    if (socket_ != nullptr)
        socket_->write(data.data(), static_cast<qint64>(data.size()));
}

std::string QtTcpSocket::GetData()
{
    if (socket_ == nullptr)
        return {};
    const QByteArray bytes = socket_->readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtTcpSocket::onConnected()
{
    watchForLostConnection();
    emit Connected();
}

// Qt reads a reset as an end of data and reports a remote close. The socket's pending error still
// tells the two apart, as long as it is taken before Qt's read clears it: so look each time the
// socket becomes readable, just before Qt reads.
void QtTcpSocket::watchForLostConnection()
{
    for (QSocketNotifier* notifier : socket_->findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read)
            notifier->installEventFilter(this);
}

bool QtTcpSocket::eventFilter(QObject* watched, QEvent* event)
{
    // lostError_ keeps the first error seen; belongsToSocket ignores notifiers of a socket already
    // dropped.
    if (event->type() == QEvent::SockAct && lostError_ == 0 && belongsToSocket(watched)) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(static_cast<int>(socket_->socketDescriptor()), SOL_SOCKET, SO_ERROR,
                         &error, &size) == 0)
            lostError_ = error;
    }
    return TcpSocket::eventFilter(watched, event);
}

bool QtTcpSocket::belongsToSocket(const QObject* object) const
{
    while (object != nullptr && object != socket_)
        object = object->parent();
    return object != nullptr;
}

void QtTcpSocket::onErrorOccurred(QAbstractSocket::SocketError error)
{
    // A remote close is reported again as disconnected, where it becomes Closed or Error.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    fail(error, socket_->errorString().toStdString(), 0);
}

void QtTcpSocket::onDisconnected()
{
    if (ended_)
        return;
    // A pending system error turns Qt's remote close into a NetworkError carrying that errno.
    if (lostError_ != 0)
        return fail(QAbstractSocket::NetworkError, std::strerror(lostError_), lostError_);
    ended_ = true;
    emit Closed();
}

void QtTcpSocket::fail(int number, const std::string& description, std::int32_t scode)
{
    if (ended_)
        return;
    ended_ = true;
    emit Error(number, description, scode);
}

} // namespace drevolk
