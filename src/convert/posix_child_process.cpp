// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/posix_child_process.h"

#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace drevolk {

namespace {

// Bounds one drain, so a child that writes without pause cannot keep the event loop here.
constexpr std::size_t MaxBytesPerDrain = 1024 * 1024;
// Short messages are gathered for a moment before they are read, so a child that reports in many
// small writes is not slowed by one wake-up of ours for each.
constexpr int GatherMilliseconds = 2;

std::vector<pid_t>& abandonedChildren()
{
    static std::vector<pid_t> pids;
    return pids;
}

// The pid's wait result without blocking: 0 while it runs.
pid_t waitWithoutBlocking(pid_t pid, int* status)
{
    pid_t result = 0;
    do
        result = ::waitpid(pid, status, WNOHANG);
    while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

PosixChildProcess::PosixChildProcess(pid_t pid, int outputFd)
    : pid_(pid), outputFd_(outputFd),
      pipeCapacity_(static_cast<std::size_t>(std::max(0, ::fcntl(outputFd, F_GETPIPE_SZ)))),
      outputNotifier_(std::make_unique<QSocketNotifier>(outputFd, QSocketNotifier::Read))
{
    QObject::connect(outputNotifier_.get(), &QSocketNotifier::activated, outputNotifier_.get(),
                     [this] { drainWhenReadable(); });
    watchExit();
}

void PosixChildProcess::watchExit()
{
    exitFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (exitFd_ < 0)
        return;
    exitNotifier_ = std::make_unique<QSocketNotifier>(exitFd_, QSocketNotifier::Read);
    QObject::connect(exitNotifier_.get(), &QSocketNotifier::activated, exitNotifier_.get(), [this] {
        // It stays readable from now on.
        exitNotifier_->setEnabled(false);
        reportIfEnded();
    });
}

void PosixChildProcess::whenEnded(std::function<void()> handler)
{
    endedHandler_ = std::move(handler);
    reportIfEnded();
}

void PosixChildProcess::reportIfEnded()
{
    if (endReported_ || !endedHandler_ || outputFd_ >= 0 || !tryReap())
        return;
    endReported_ = true;
    // Queued, so the handler may destroy this object; the call goes with the notifier.
    QMetaObject::invokeMethod(
        outputNotifier_.get(), [this] { endedHandler_(); }, Qt::QueuedConnection);
}

PosixChildProcess::~PosixChildProcess()
{
    outputNotifier_.reset();
    exitNotifier_.reset();
    if (outputFd_ >= 0)
        ::close(outputFd_);
    if (exitFd_ >= 0)
        ::close(exitFd_);
    reapAbandonedChildren();
    if (!tryReap())
        abandonedChildren().push_back(pid_);
}

bool PosixChildProcess::drainOutput()
{
    return drain().has_value();
}

void PosixChildProcess::drainWhenReadable()
{
    const std::optional<std::size_t> taken = drain();
    // A pipe that fills quickly is read again at once.
    if (!taken || *taken >= pipeCapacity_ / 4)
        return;
    outputNotifier_->setEnabled(false);
    QTimer::singleShot(GatherMilliseconds, outputNotifier_.get(), [this] {
        if (outputFd_ >= 0)
            outputNotifier_->setEnabled(true);
    });
}

std::optional<std::size_t> PosixChildProcess::drain()
{
    if (outputFd_ < 0)
        return std::nullopt;
    std::array<char, 64 * 1024> received;
    std::size_t taken = 0;
    while (taken < MaxBytesPerDrain) {
        const ssize_t count = ::read(outputFd_, received.data(), received.size());
        if (count > 0) {
            tail_.append(received.data(), static_cast<std::size_t>(count));
            taken += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return taken;
        // No writer left, or a failed read: either way the run's output is over.
        closeOutput();
        return std::nullopt;
    }
    return taken;
}

void PosixChildProcess::closeOutput()
{
    // Only disabled here: this may run inside the notifier's own signal.
    outputNotifier_->setEnabled(false);
    ::close(outputFd_);
    outputFd_ = -1;
    reportIfEnded();
}

void PosixChildProcess::killGroup()
{
    // Once the leader is reaped its id may be reused: never signal it then.
    if (!reaped_)
        ::kill(-pid_, SIGKILL);
}

void PosixChildProcess::askGroupToEnd()
{
    if (!reaped_)
        ::kill(-pid_, SIGTERM);
}

void PosixChildProcess::askToPublish()
{
    if (!reaped_)
        ::kill(pid_, SIGUSR1);
}

void PosixChildProcess::endGroupAndCollect(std::chrono::milliseconds grace)
{
    if (reaped_)
        return;
    ::kill(-pid_, SIGTERM);
    exitsWithin(grace);
    // Whatever is left of the group goes, all of it when the converter would not stop. Not yet
    // collected, the converter still holds its id, so the group's id names only what it started.
    ::kill(-pid_, SIGKILL);
    // A killed process ends at once unless the kernel holds it in an uninterruptible wait; it is
    // then left to whoever inherits it.
    if (exitsWithin(grace))
        tryReap();
}

bool PosixChildProcess::exitsWithin(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        siginfo_t info = {};
        // Seen without being collected.
        const int result =
            ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == pid_)
            return true;
        if (result < 0 && errno != EINTR)
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        if (exitFd_ >= 0) {
            pollfd exit{exitFd_, POLLIN, 0};
            ::poll(&exit, 1, static_cast<int>(left.count()));
        }
        else {
            ::usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 10) * 1000));
        }
    }
}

bool PosixChildProcess::tryReap()
{
    if (reaped_)
        return true;
    int status = 0;
    const pid_t result = waitWithoutBlocking(pid_, &status);
    if (result == 0)
        return false;
    reaped_ = true;
    // A failed wait (someone else collected it) counts as an end with no known status.
    if (result == pid_ && WIFEXITED(status))
        exitStatus_ = WEXITSTATUS(status);
    return true;
}

std::optional<int> PosixChildProcess::exitStatus() const
{
    return exitStatus_;
}

std::string PosixChildProcess::outputTail() const
{
    return tail_.lastLines();
}

void reapAbandonedChildren()
{
    std::erase_if(abandonedChildren(),
                  [](pid_t pid) { return waitWithoutBlocking(pid, nullptr) != 0; });
}

} // namespace drevolk
