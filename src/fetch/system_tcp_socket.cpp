// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/system_tcp_socket.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace drevolk {

namespace {

int errorKind(int systemError)
{
    switch (systemError) {
    case ECONNREFUSED:
        return QAbstractSocket::ConnectionRefusedError;
    case ETIMEDOUT:
        return QAbstractSocket::SocketTimeoutError;
    default:
        return QAbstractSocket::NetworkError;
    }
}

// The system's address for `address`; false for a kind of address a TCP socket cannot reach.
bool systemAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage,
                   socklen_t& size)
{
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        in.sin_family = AF_INET;
        in.sin_port = htons(port);
        in.sin_addr.s_addr = htonl(address.toIPv4Address());
        size = sizeof in;
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6.sin6_addr, bytes.c, sizeof bytes.c);
        size = sizeof in6;
        return true;
    }
    return false;
}

} // namespace

SystemTcpSocket::SystemTcpSocket(QObject* parent)
    : TcpSocket(parent), readable_(new QSocketNotifier(QSocketNotifier::Read, this)),
      writable_(new QSocketNotifier(QSocketNotifier::Write, this))
{
    connect(readable_, &QSocketNotifier::activated, this, &SystemTcpSocket::onReadable);
    connect(writable_, &QSocketNotifier::activated, this, &SystemTcpSocket::onWritable);
}

SystemTcpSocket::~SystemTcpSocket()
{
    Close();
}

void SystemTcpSocket::setHostAddresses(std::map<std::string, std::string> addresses)
{
    hostAddresses_ = std::move(addresses);
}

void SystemTcpSocket::Close()
{
    ++generation_;
    endReported_ = true;
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(std::exchange(lookupId_, -1));
    readable_->setEnabled(false);
    writable_->setEnabled(false);
    if (descriptor_ >= 0)
        ::close(std::exchange(descriptor_, -1));
    addresses_.clear();
    connected_ = false;
    received_ = {};
    unsent_ = {};
    readCount_ = 0;
    announcedCount_ = 0;
    peerEnd_ = PeerEnd::None;
    lostError_ = 0;
}

void SystemTcpSocket::setRemotePort(std::int32_t port)
{
    remotePort_ = port;
}

void SystemTcpSocket::setRemoteHost(const std::string& host)
{
    remoteHost_ = host;
}

void SystemTcpSocket::Connect()
{
    Close();
    endReported_ = false;
    if (remotePort_ < 1 || remotePort_ > 65535)
        return failLater(QAbstractSocket::UnsupportedSocketOperationError,
                         "Invalid port number " + std::to_string(remotePort_), 0);
    const auto mapped = hostAddresses_.find(remoteHost_);
    const std::string& host = mapped == hostAddresses_.end() ? remoteHost_ : mapped->second;
    const auto generation = generation_;
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(host), this,
                                      [this, generation](const QHostInfo& info) {
                                          if (generation == generation_)
                                              onLookedUp(info);
                                      });
}

void SystemTcpSocket::onLookedUp(const QHostInfo& info)
{
    lookupId_ = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return fail(QAbstractSocket::HostNotFoundError, info.errorString().toStdString(), 0);
    addresses_ = info.addresses();
    lastConnectError_ = 0;
    connectToNext();
}

// Tries the looked-up addresses in turn; the connection is known to be made, or to have failed,
// once the socket becomes writable.
void SystemTcpSocket::connectToNext()
{
    while (!addresses_.isEmpty()) {
        sockaddr_storage address;
        socklen_t size = 0;
        if (!systemAddress(addresses_.takeFirst(), static_cast<quint16>(remotePort_), address,
                           size))
            continue;
        const int descriptor =
            ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            lastConnectError_ = errno;
            continue;
        }
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), size) == 0 ||
            errno == EINPROGRESS) {
            descriptor_ = descriptor;
            readable_->setSocket(descriptor);
            writable_->setSocket(descriptor);
            writable_->setEnabled(true);
            return;
        }
        lastConnectError_ = errno;
        ::close(descriptor);
    }
    const int error = lastConnectError_ != 0 ? lastConnectError_ : EHOSTUNREACH;
    fail(errorKind(error), std::strerror(error), error);
}

void SystemTcpSocket::onWritable()
{
    if (connected_)
        return flush();
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    if (error != 0) {
        lastConnectError_ = error;
        writable_->setEnabled(false);
        ::close(std::exchange(descriptor_, -1));
        return connectToNext();
    }
    connected_ = true;
    writable_->setEnabled(false);
    readable_->setEnabled(true);
    flush();
    emit Connected();
}

void SystemTcpSocket::SendData(std::string_view data)
{
    if (descriptor_ < 0)
        return;
    unsent_.append(data);
    if (connected_)
        flush();
}

// A send that fails drops what is left: the same failure reaches the reading side, which reports
// it once every byte received has been handed over.
void SystemTcpSocket::flush()
{
    while (!unsent_.empty()) {
        const ssize_t sent = ::send(descriptor_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            unsent_.erase(0, static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return writable_->setEnabled(true);
        unsent_.clear();
    }
    writable_->setEnabled(false);
}

// One read a time, of what the kernel holds (up to the limit), straight into the held bytes; the
// notifier calls again while more is there.
void SystemTcpSocket::onReadable()
{
    int pending = 0;
    if (::ioctl(descriptor_, FIONREAD, &pending) != 0)
        pending = 0;
    const std::size_t held = received_.size();
    // A read of no room would look like the peer's close.
    if (held >= BufferLimit)
        return readable_->setEnabled(false);
    const std::size_t room = BufferLimit - held;
    received_.resize(held +
                     std::min(std::max<std::size_t>(static_cast<std::size_t>(pending), 1), room));
    ssize_t count = 0;
    do
        count = ::recv(descriptor_, received_.data() + held, received_.size() - held, 0);
    while (count < 0 && errno == EINTR);
    const int error = errno;
    received_.resize(held + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    if (count > 0)
        readCount_ += static_cast<std::uint64_t>(count);
    else if (count == 0 || (error != EAGAIN && error != EWOULDBLOCK)) {
        peerEnd_ = count == 0 ? PeerEnd::Closed : PeerEnd::Lost;
        lostError_ = count == 0 ? 0 : error;
        readable_->setEnabled(false);
    }
    if (received_.size() >= BufferLimit)
        readable_->setEnabled(false);
    deliver();
}

std::string SystemTcpSocket::GetData()
{
    std::string taken = std::exchange(received_, {});
    if (connected_ && peerEnd_ == PeerEnd::None)
        readable_->setEnabled(true);
    else if (peerEnd_ != PeerEnd::None && !endReported_)
        deliverLater();
    return taken;
}

void SystemTcpSocket::deliver()
{
    const auto generation = generation_;
    while (readCount_ > announcedCount_ && !received_.empty()) {
        announcedCount_ = readCount_;
        emit DataArrival(static_cast<int>(received_.size()));
        if (generation != generation_)
            return;
    }
    if (peerEnd_ == PeerEnd::None || !received_.empty() || endReported_)
        return;
    if (peerEnd_ == PeerEnd::Lost)
        return fail(errorKind(lostError_), std::strerror(lostError_), lostError_);
    endReported_ = true;
    emit Closed();
}

void SystemTcpSocket::deliverLater()
{
    const auto generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_)
                deliver();
        },
        Qt::QueuedConnection);
}

void SystemTcpSocket::fail(int number, const std::string& description, std::int32_t scode)
{
    if (endReported_)
        return;
    endReported_ = true;
    emit Error(number, description, scode);
}

void SystemTcpSocket::failLater(int number, const std::string& description, std::int32_t scode)
{
    const auto generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation, number, description, scode] {
            if (generation == generation_)
                fail(number, description, scode);
        },
        Qt::QueuedConnection);
}

} // namespace drevolk
