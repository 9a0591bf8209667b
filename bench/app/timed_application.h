// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "thread_times.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <string>

namespace drevolk::bench {

// Times every event the loop hands out (timers, sockets, pipes, queued calls: all of them pass
// through notify), so the longest time the loop spent in handlers is known apart from the time it
// slept waiting for work.
class TimedApplication : public QCoreApplication {
public:
    TimedApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;

    // From now on handlers are timed; end times count from `originNs` on the monotonic clock.
    void startTiming(qint64 originNs);
    void stopTiming() { timing_ = false; }
    // Runs a modal box's loop: the events it hands out are timed one by one, and the handling
    // that opened it is not, since it mostly waited for the user.
    void runNestedLoop(QEventLoop& loop);

    // The longest handling of one event by the loop itself (events handled inside it count in it).
    const Span& longestHandling() const { return longest_; }
    // Its receiver's class and the event's type number, as "QSocketNotifier:50".
    const std::string& longestHandlingEvent() const { return longestEvent_; }

private:
    bool timing_ = false;
    int depth_ = 0;
    bool enclosingUntimed_ = false;
    qint64 originNs_ = 0;
    Span longest_;
    std::string longestEvent_;
};

} // namespace drevolk::bench
