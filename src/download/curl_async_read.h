// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/network_wait.h"
#include "common/reachability.h"
#include "common/wait_clock.h"
#include "download/async_read.h"
#include "download/curl_multi.h"
#include "download/read_limits.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace drevolk {

class CurlFileRead;

// The read facility on libcurl, on the event loop. Each read's name is the path of the file its
// bytes are meant for: they are staged in that file's folder as they arrive, and the completion's
// Value commits them under that name.
//
// Reports leave only when curl has returned, in the order they were made, so a handler may start a
// nested event loop, cancel reads or destroy the facility.
class CurlAsyncRead : public AsyncReadFacility {
    Q_OBJECT
public:
    // Waits for the network on the steady clock, with no word from the desktop.
    explicit CurlAsyncRead(ReadLimits limits = {}, QObject* parent = nullptr);
    CurlAsyncRead(ReadLimits limits, WaitClock& clock, Reachability& reachability,
                  QObject* parent = nullptr);
    ~CurlAsyncRead() override;

    std::optional<AsyncReadError> AsyncRead(const std::string& target,
                                            const std::string& propertyName) override;
    bool CancelAsyncRead(const std::string& propertyName) override;
    bool KeepAsyncRead(const std::string& propertyName) override;

private:
    struct Running {
        std::uint64_t id;
        std::unique_ptr<CurlFileRead> read;
    };
    struct Queued {
        std::uint64_t id;
        AsyncProperty property;
        bool completion;
    };

    void queue(std::uint64_t id, const AsyncProperty& property, bool completion);
    void deliver();
    void forget(std::uint64_t id);
    std::vector<std::uint64_t> named(const std::string& propertyName) const;

    ReadLimits limits_;
    SteadyWaitClock steadyClock_;
    Reachability silentDesktop_;
    WaitClock& clock_;
    Reachability& reachability_;
    CurlMulti multi_;
    std::vector<Running> running_;
    std::deque<Queued> queued_;
    std::uint64_t nextId_ = 1;
    bool deliveryPending_ = false;
};

} // namespace drevolk
