// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace drevolk::bench {

// The calling thread's clocks at one moment: the wall, its time on a processor, and its time spent
// runnable but waiting for a processor (the scheduler's own account; 0 where the kernel keeps
// none).
struct ThreadTimes {
    qint64 wallNs = 0;
    qint64 onProcessorNs = 0;
    qint64 waitingNs = 0;

    static ThreadTimes now();
};

// What happened between two moments of one thread, in milliseconds.
struct Span {
    double wallMs = 0;
    double onProcessorMs = 0;
    double waitingForProcessorMs = 0;
    // When it ended, in milliseconds on the caller's clock.
    double endedAtMs = 0;

    static Span between(const ThreadTimes& from, const ThreadTimes& to, double endedAtMs);
    // The wall time less the wait for a processor: what the thread itself spent, running or
    // blocked.
    double ownMs() const
    {
        return wallMs > waitingForProcessorMs ? wallMs - waitingForProcessorMs : 0;
    }
};

} // namespace drevolk::bench
