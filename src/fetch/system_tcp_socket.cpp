// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/system_tcp_socket.h"

#include <QAbstractSocket>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>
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

// A span as the seconds a reader expects: "60" for a minute, "0.25" for a quarter second.
std::string secondsText(std::chrono::milliseconds span)
{
    const auto count = std::max<std::chrono::milliseconds::rep>(span.count(), 0);
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) {
        std::string fraction = std::to_string(1000 + count % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

} // namespace

SystemTcpSocket::SystemTcpSocket(SocketTimeouts timeouts, QObject* parent)
    : TcpSocket(parent), timeouts_(timeouts), timer_(new QTimer(this)),
      readable_(new QSocketNotifier(QSocketNotifier::Read, this)),
      writable_(new QSocketNotifier(QSocketNotifier::Write, this))
{
    timer_->setSingleShot(true);
    // A coarse timer may end a share early, and so leave the rest of the time to a later address.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &SystemTcpSocket::onTimeout);
    connect(readable_, &QSocketNotifier::activated, this, &SystemTcpSocket::onReadable);
    connect(writable_, &QSocketNotifier::activated, this, &SystemTcpSocket::onWritable);
}

SystemTcpSocket::~SystemTcpSocket()
{
    Close();
}

void SystemTcpSocket::setHostAddresses(std::map<std::string, std::vector<std::string>> addresses)
{
    hostAddresses_ = std::move(addresses);
}

void SystemTcpSocket::Close()
{
    drop();
    endReported_ = true;
}

void SystemTcpSocket::drop()
{
    ++generation_;
    timer_->stop();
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
    connectDeadline_ = QDeadlineTimer(timeouts_.connect, Qt::PreciseTimer);
    timer_->start(timeouts_.connect);
    const auto generation = generation_;
    const auto mapped = hostAddresses_.find(remoteHost_);
    if (mapped != hostAddresses_.end()) {
        QList<QHostAddress> addresses;
        for (const std::string& address : mapped->second)
            addresses.append(QHostAddress(QString::fromStdString(address)));
        QMetaObject::invokeMethod(
            this,
            [this, generation, addresses] {
                if (generation == generation_)
                    tryAddresses(addresses);
            },
            Qt::QueuedConnection);
        return;
    }
    // Named by its slot: a lookup aborted with the socket never frees the functor it would carry.
    lookupId_ = QHostInfo::lookupHost(QString::fromStdString(remoteHost_), this,
                                      SLOT(onLookedUp(QHostInfo)));
}

void SystemTcpSocket::onLookedUp(const QHostInfo& info)
{
    // An answer to a lookup that was dropped since.
    if (info.lookupId() != lookupId_)
        return;
    lookupId_ = -1;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return fail(QAbstractSocket::HostNotFoundError, info.errorString().toStdString(), 0);
    tryAddresses(info.addresses());
}

void SystemTcpSocket::tryAddresses(QList<QHostAddress> addresses)
{
    addresses_ = std::move(addresses);
    lastConnectError_ = 0;
    connectToNext();
}

// Tries the addresses in turn, none once the time for connecting is up; the connection is known to
// be made, or to have failed, once the socket becomes writable.
void SystemTcpSocket::connectToNext()
{
    if (connectDeadline_.hasExpired())
        return failToConnectInTime();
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
            // Each address left gets an equal share of the time left, the last one all of it: a
            // dead address (its SYNs unanswered) cannot spend the time a live one after it needs,
            // and an address that fails at once leaves its share to the rest.
            const auto share = connectDeadline_.remainingTimeAsDuration() / (addresses_.size() + 1);
            timer_->start(std::chrono::ceil<std::chrono::milliseconds>(share));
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
    resumeReading();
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
        return holdReading();
    const std::size_t room = BufferLimit - held;
    received_.resize(held +
                     std::min(std::max<std::size_t>(static_cast<std::size_t>(pending), 1), room));
    ssize_t count = 0;
    do
        count = ::recv(descriptor_, received_.data() + held, received_.size() - held, 0);
    while (count < 0 && errno == EINTR);
    const int error = errno;
    received_.resize(held + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    if (count > 0) {
        readCount_ += static_cast<std::uint64_t>(count);
        sinceLastByte_.start();
    }
    else if (count == 0 || (error != EAGAIN && error != EWOULDBLOCK)) {
        peerEnd_ = count == 0 ? PeerEnd::Closed : PeerEnd::Lost;
        lostError_ = count == 0 ? 0 : error;
        readable_->setEnabled(false);
        timer_->stop();
    }
    if (received_.size() >= BufferLimit)
        holdReading();
    deliver();
}

std::string SystemTcpSocket::GetData()
{
    std::string taken = std::exchange(received_, {});
    if (connected_ && peerEnd_ == PeerEnd::None)
        resumeReading();
    else if (peerEnd_ != PeerEnd::None && !endReported_)
        deliverLater();
    return taken;
}

// Silence is counted only while the socket reads: while it holds the sender back, the bytes the
// server sent wait in the kernel.
void SystemTcpSocket::holdReading()
{
    readable_->setEnabled(false);
    timer_->stop();
}

void SystemTcpSocket::resumeReading()
{
    if (readable_->isEnabled())
        return;
    readable_->setEnabled(true);
    sinceLastByte_.start();
    timer_->start(timeouts_.silence);
}

// The timer runs once per span, not once per arrival: each byte only notes its time, and a timer
// that ends early is set again for the rest of the span.
void SystemTcpSocket::onTimeout()
{
    if (connected_) {
        const std::chrono::milliseconds quiet(sinceLastByte_.elapsed());
        if (quiet < timeouts_.silence)
            return timer_->start(timeouts_.silence - quiet);
        drop();
        return fail(QAbstractSocket::SocketTimeoutError,
                    "No data from the server for " + secondsText(timeouts_.silence) + " s", 0);
    }
    if (descriptor_ >= 0 && !addresses_.isEmpty()) {
        writable_->setEnabled(false);
        ::close(std::exchange(descriptor_, -1));
        lastConnectError_ = ETIMEDOUT;
        return connectToNext();
    }
    failToConnectInTime();
}

void SystemTcpSocket::failToConnectInTime()
{
    drop();
    fail(QAbstractSocket::SocketTimeoutError,
         "Could not connect to " + remoteHost_ + " within " + secondsText(timeouts_.connect) + " s",
         0);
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
    timer_->stop();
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
