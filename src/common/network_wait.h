// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/reachability.h"
#include "common/wait_clock.h"

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// How long waiting for the network goes on. The program uses the defaults; tests shorten them.
struct WaitLimits {
    std::chrono::milliseconds firstDelay{1000};
    // The delay doubles after each try that could not reach the site, up to this.
    std::chrono::milliseconds longestDelay{60000};
    // A wait ends in failure only once it has lasted this long.
    std::chrono::milliseconds giveUpAfter{std::chrono::hours(1)};
};

// Waiting for the network after tries that could not reach the site: the next try on a growing
// backoff, or at once when the desktop says the network is back. The page fetch and the download
// wait alike, each with one of these.
class NetworkWait : public QObject {
    Q_OBJECT
public:
    NetworkWait(WaitClock& clock, Reachability& reachability, WaitLimits limits = {},
                QObject* parent = nullptr);
    ~NetworkWait() override;

    // A try could not reach the site, for `reason`: true when the next try is set (tryAgain
    // follows), false when the waiting has lasted long enough to give up.
    bool wait(const std::string& reason);
    // The site answered: a later wait starts again from the first delay.
    void reached();
    // No try follows, and a later wait starts afresh.
    void stop();

    bool waiting() const { return alarm_ != nullptr; }
    const std::string& reason() const { return reason_; }
    // The delay before the try that is set.
    std::chrono::milliseconds delay() const { return delay_; }

signals:
    void tryAgain();

private:
    void ring();
    void onNetworkBack();

    WaitClock& clock_;
    WaitLimits limits_;
    // When the first try of this run of failures could not reach the site.
    std::optional<std::chrono::steady_clock::time_point> since_;
    std::chrono::milliseconds delay_{0};
    std::unique_ptr<Alarm> alarm_;
    std::string reason_;
};

} // namespace drevolk
