// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace drevolk::test {

// A loopback address and port that never answers a connection attempt, as a host that is gone:
// a listener whose accept queue (of one place) is already full and that never accepts. Linux drops
// a SYN to such a listener without a word, so the client's connect waits for the kernel's retries
// (over two minutes) unless it gives up on its own. Loopback only: no route, no namespace needed.
class DeadAddress {
public:
    // Not the loopback peers' own 127.0.0.1, so that a dead and a live address can share a port.
    static constexpr const char* Address = "127.0.0.2";

    // Port 0: any free one.
    explicit DeadAddress(std::uint16_t port = 0)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, Address, &address.sin_addr);
        auto* const endpoint = reinterpret_cast<sockaddr*>(&address);
        socklen_t size = sizeof address;
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener_, endpoint, size) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, endpoint, &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // The one place is taken by a connection nobody accepts; the queue is full once its
        // handshake is through, which the listener's own count says.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(filler_, endpoint, size) != 0)
            return;
        QDeadlineTimer patience(5000);
        while (!full() && !patience.hasExpired())
            QTest::qSleep(1);
        ready_ = full();
    }
    ~DeadAddress()
    {
        ::close(filler_);
        ::close(listener_);
    }
    DeadAddress(const DeadAddress&) = delete;
    DeadAddress& operator=(const DeadAddress&) = delete;

    bool ready() const { return ready_; }
    std::uint16_t port() const { return port_; }

private:
    // For a listener the kernel reports its accept queue's length as tcpi_unacked.
    bool full() const
    {
        tcp_info info{};
        socklen_t size = sizeof info;
        return ::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
               info.tcpi_unacked >= 1;
    }

    int listener_ = -1;
    int filler_ = -1;
    std::uint16_t port_ = 0;
    bool ready_ = false;
};

} // namespace drevolk::test
