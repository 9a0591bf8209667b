#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace drevolk::bench {

// Watches the event loop with a timer of a few milliseconds: a gap between two of its timeouts
// longer than its interval is time the loop spent elsewhere. Each gap is split by the thread's
// own accounts into time on a processor and time spent runnable but waiting for one, which on a
// busy machine is the other programs' doing, not the loop's.
class EventLoopStallProbe : public QObject {
public:
    struct Stall {
        double wallMs = 0;
        double onProcessorMs = 0;
        double waitingForProcessorMs = 0;
        // When it ended, counted from start().
        double endedAtMs = 0;
        // The wall time less the wait for a processor: what the loop itself spent.
        double ownMs() const
        {
            return wallMs > waitingForProcessorMs ? wallMs - waitingForProcessorMs : 0;
        }
    };

    explicit EventLoopStallProbe(int intervalMs);

    void start();
    // Counts the time since the last timeout too, so a stall that lasts until the end is seen.
    void stop();

    // The longest gap beyond the interval, by the clock on the wall.
    const Stall& longest() const { return longest_; }
    // The longest gap beyond the interval that the loop spent itself (on a processor or blocked).
    const Stall& longestOwn() const { return longestOwn_; }

private:
    struct Mark {
        qint64 wallNs = 0;
        qint64 onProcessorNs = 0;
        qint64 waitingNs = 0;
    };

    Mark mark() const;
    void sample();

    const int intervalMs_;
    QTimer timer_;
    QElapsedTimer clock_;
    Mark last_;
    Stall longest_;
    Stall longestOwn_;
};

} // namespace drevolk::bench
