// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fetch/tcp_socket.h"

#include <string>
#include <vector>

namespace drevolk::test {

// A socket the test drives: it records what the fetcher asks of it and raises the events the test
// chooses, with the arrival splits the test chooses.
class ScriptedSocket : public TcpSocket {
public:
    void Close() override { ++closes; }
    void setRemotePort(std::int32_t port) override { remotePort = port; }
    void setRemoteHost(const std::string& host) override { remoteHost = host; }
    void Connect() override { ++connects; }
    void SendData(std::string_view data) override { sent.emplace_back(data); }
    std::string GetData() override { return std::exchange(buffered, {}); }

    void open() { emit Connected(); }
    void arrive(const std::string& bytes)
    {
        buffered += bytes;
        emit DataArrival(static_cast<int>(buffered.size()));
    }
    void peerClose() { emit Closed(); }
    void fail(const std::string& description, std::int32_t scode)
    {
        emit Error(1, description, scode);
    }

    int closes = 0;
    int connects = 0;
    std::int32_t remotePort = 0;
    std::string remoteHost;
    std::vector<std::string> sent;
    std::string buffered;
};

} // namespace drevolk::test
