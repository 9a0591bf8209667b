// SPDX-License-Identifier: GPL-3.0-or-later
#include "event_loop_stall_probe.h"

namespace drevolk::bench {

EventLoopStallProbe::EventLoopStallProbe(int intervalMs) : intervalMs_(intervalMs)
{
    // A precise timer keeps each timeout close to its interval, so a late timeout means the loop
    // was busy rather than the timer being coarse.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, [this] { sample(); });
}

void EventLoopStallProbe::start(qint64 originNs)
{
    originNs_ = originNs;
    // The first gap is measured from this start.
    last_ = ThreadTimes::now();
    timer_.start();
}

void EventLoopStallProbe::stop()
{
    sample();
    timer_.stop();
}

void EventLoopStallProbe::sample()
{
    const ThreadTimes now = ThreadTimes::now();
    Span gap = Span::between(last_, now, static_cast<double>(now.wallNs - originNs_) / 1e6);
    // For example, timeouts 12 ms apart with a 5 ms interval leave a 7 ms stall; a gap at or below
    // the interval never replaces longest_, which starts at 0.
    gap.wallMs -= intervalMs_;
    if (gap.wallMs > longest_.wallMs)
        longest_ = gap;
    last_ = now;
}

} // namespace drevolk::bench
