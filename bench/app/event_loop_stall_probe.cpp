#include "event_loop_stall_probe.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk::bench {

namespace {

qint64 threadProcessorNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The calling thread's time spent runnable but not running, from the scheduler's own account
// ("on-cpu wait timeslices"); 0 where the kernel keeps none.
qint64 threadWaitingNs()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t count = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    std::int64_t onProcessor = 0;
    std::int64_t waiting = 0;
    if (count <= 0 || std::sscanf(text, "%" SCNd64 " %" SCNd64, &onProcessor, &waiting) != 2)
        return 0;
    return waiting;
}

double ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

} // namespace

EventLoopStallProbe::EventLoopStallProbe(int intervalMs) : intervalMs_(intervalMs)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, [this] { sample(); });
}

void EventLoopStallProbe::start()
{
    clock_.start();
    last_ = mark();
    timer_.start();
}

void EventLoopStallProbe::stop()
{
    sample();
    timer_.stop();
}

EventLoopStallProbe::Mark EventLoopStallProbe::mark() const
{
    return {clock_.nsecsElapsed(), threadProcessorNs(), threadWaitingNs()};
}

void EventLoopStallProbe::sample()
{
    const Mark now = mark();
    const qint64 beyond = now.wallNs - last_.wallNs - qint64{intervalMs_} * 1000000;
    const Stall stall{ms(beyond), ms(now.onProcessorNs - last_.onProcessorNs),
                      ms(now.waitingNs - last_.waitingNs), ms(now.wallNs)};
    if (stall.wallMs > longest_.wallMs)
        longest_ = stall;
    if (stall.ownMs() > longestOwn_.ownMs())
        longestOwn_ = stall;
    last_ = now;
}

} // namespace drevolk::bench
