// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/wait_clock.h"

#include <QObject>
#include <QTimer>

namespace drevolk {

namespace {

class TimerAlarm : public Alarm {
public:
    TimerAlarm(std::chrono::milliseconds delay, std::function<void()> ring)
    {
        // The alarm may be dropped from inside its own ring: the context goes, the timer does not.
        QTimer::singleShot(delay, &context_, std::move(ring));
    }

private:
    QObject context_;
};

} // namespace

std::chrono::steady_clock::time_point SteadyWaitClock::now() const
{
    return std::chrono::steady_clock::now();
}

std::unique_ptr<Alarm> SteadyWaitClock::after(std::chrono::milliseconds delay,
                                              std::function<void()> ring)
{
    return std::make_unique<TimerAlarm>(delay, std::move(ring));
}

} // namespace drevolk
