// SPDX-License-Identifier: GPL-3.0-or-later
#include "thread_times.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk::bench {

namespace {

qint64 clockNs(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    // The seconds are widened before the multiplication so it is done in 64 bits: 2 s and 500 ns
    // give 2000000500.
    return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

qint64 threadWaitingNs()
{
    // The file holds the thread's time on a processor, then its time waiting in the run queue,
    // both in nanoseconds; it is opened anew on each call.
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    // One byte is left unread so the zeroed buffer stays a terminated string for sscanf.
    const ssize_t count = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::int64_t onProcessor = 0;
    std::int64_t waiting = 0;
    // A failed open, read or parse gives 0, so the waits in the spans are 0 where the kernel keeps
    // no such account.
    if (count <= 0 || std::sscanf(text, "%" SCNd64 " %" SCNd64, &onProcessor, &waiting) != 2)
        return 0;
    return waiting;
}

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

} // namespace

ThreadTimes ThreadTimes::now()
{
    return {clockNs(CLOCK_MONOTONIC), clockNs(CLOCK_THREAD_CPUTIME_ID), threadWaitingNs()};
}

Span Span::between(const ThreadTimes& from, const ThreadTimes& to, double endedAtMs)
{
    return {ms(to.wallNs - from.wallNs), ms(to.onProcessorNs - from.onProcessorNs),
            ms(to.waitingNs - from.waitingNs), endedAtMs};
}

} // namespace drevolk::bench
