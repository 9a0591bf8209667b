// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/network_wait.h"

#include <algorithm>

namespace drevolk {

NetworkWait::NetworkWait(WaitClock& clock, Reachability& reachability, WaitLimits limits,
                         QObject* parent)
    : QObject(parent), clock_(clock), limits_(limits)
{
    connect(&reachability, &Reachability::networkBack, this, &NetworkWait::onNetworkBack);
}

NetworkWait::~NetworkWait() = default;

bool NetworkWait::wait(const std::string& reason)
{
    const auto now = clock_.now();
    if (!since_) {
        since_ = now;
        delay_ = limits_.firstDelay;
    }
    else {
        delay_ = std::min(delay_ * 2, limits_.longestDelay);
    }
    if (now - *since_ >= limits_.giveUpAfter) {
        stop();
        return false;
    }
    reason_ = reason;
    alarm_ = clock_.after(delay_, [this] { ring(); });
    return true;
}

void NetworkWait::reached()
{
    since_.reset();
    delay_ = {};
}

void NetworkWait::stop()
{
    alarm_.reset();
    reached();
}

void NetworkWait::ring()
{
    const auto rung = std::move(alarm_);
    emit tryAgain();
}

// Only a wait that is under way is cut short; the backoff goes on growing if the site is still out
// of reach.
void NetworkWait::onNetworkBack()
{
    if (!alarm_)
        return;
    alarm_.reset();
    emit tryAgain();
}

} // namespace drevolk
