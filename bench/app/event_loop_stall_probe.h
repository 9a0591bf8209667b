// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "thread_times.h"

#include <QObject>
#include <QTimer>

namespace drevolk::bench {

// Watches the event loop with a timer of a few milliseconds: a gap between two of its timeouts
// longer than its interval is time the loop was not there to run it, whoever's doing that was.
class EventLoopStallProbe : public QObject {
public:
    explicit EventLoopStallProbe(int intervalMs);

    // `originNs`: the monotonic clock's reading that the stalls' end times count from.
    void start(qint64 originNs);
    // Counts the time since the last timeout too, so a stall that lasts until the end is seen.
    void stop();

    // The longest gap beyond the interval.
    const Span& longest() const { return longest_; }

private:
    void sample();

    const int intervalMs_;
    QTimer timer_;
    qint64 originNs_ = 0;
    ThreadTimes last_;
    Span longest_;
};

} // namespace drevolk::bench
