// SPDX-License-Identifier: GPL-3.0-or-later
#include "timed_application.h"

#include <QEvent>
#include <utility>

namespace drevolk::bench {

bool TimedApplication::notify(QObject* receiver, QEvent* event)
{
    // Before startTiming, and for any event dispatched while another is being handled, the call
    // passes straight through; a nested event's time counts inside the outer one.
    if (!timing_ || depth_ > 0)
        return QCoreApplication::notify(receiver, event);
    // Taken first: the event may delete its receiver.
    const char* receiverClass = receiver->metaObject()->className();
    const int eventType = static_cast<int>(event->type());
    ++depth_;
    const ThreadTimes began = ThreadTimes::now();
    const bool handled = QCoreApplication::notify(receiver, event);
    const ThreadTimes ended = ThreadTimes::now();
    --depth_;
    // When a nested loop ran inside this outermost handling, runNestedLoop has set the flag; this
    // handling is then left out of the record, and the flag is cleared for the next event.
    if (depth_ == 0 && std::exchange(enclosingUntimed_, false))
        return handled;
    const Span handling =
        Span::between(began, ended, static_cast<double>(ended.wallNs - originNs_) / 1e6);
    // Handlings are compared by their own time, so a handler that only waited for a processor does
    // not win.
    if (handling.ownMs() > longest_.ownMs()) {
        longest_ = handling;
        longestEvent_ = std::string(receiverClass) + ":" + std::to_string(eventType);
    }
    return handled;
}

void TimedApplication::runNestedLoop(QEventLoop& loop)
{
    // Depth is set to 0 for the nested loop, so each event it hands out is timed as an outermost
    // one; the enclosing depth comes back afterwards.
    const int enclosingDepth = std::exchange(depth_, 0);
    loop.exec();
    depth_ = enclosingDepth;
    enclosingUntimed_ = depth_ > 0;
}

void TimedApplication::startTiming(qint64 originNs)
{
    originNs_ = originNs;
    timing_ = true;
}

} // namespace drevolk::bench
