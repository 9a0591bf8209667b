// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/async_read.h"
#include "fetch/tcp_socket.h"

#include <string>
#include <utility>
#include <vector>

namespace drevolk::test {

// A socket that never connects: the window's tests raise the page fetcher's events themselves.
class IdleSocket : public TcpSocket {
public:
    void Close() override {}
    void setRemotePort(std::int32_t) override {}
    void setRemoteHost(const std::string& remoteHost) override { host = remoteHost; }
    void Connect() override { ++connects; }
    void SendData(std::string_view) override {}
    std::string GetData() override { return {}; }

    std::string host;
    int connects = 0;
};

// A read facility that only records what it is asked to do, and refuses when told.
class IdleReadFacility : public AsyncReadFacility {
public:
    struct Read {
        std::string target;
        std::string name;
    };

    std::optional<AsyncReadError> AsyncRead(const std::string& target,
                                            const std::string& propertyName) override
    {
        reads.push_back({target, propertyName});
        return std::exchange(refuseNext, std::nullopt);
    }
    bool CancelAsyncRead(const std::string& propertyName) override
    {
        cancelled.push_back(propertyName);
        return true;
    }

    std::vector<Read> reads;
    std::vector<std::string> cancelled;
    // What the next read is refused with; nothing refuses it when empty.
    std::optional<AsyncReadError> refuseNext;
};

} // namespace drevolk::test
