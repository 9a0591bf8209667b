// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/input_feeder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace drevolk {

namespace {

// Largest read and write per step: a gap of 100 KiB between fed_ and arrived_ goes as 64 KiB, then
// 36 KiB.
constexpr std::size_t ChunkBytes = 64 * 1024;

// Writes without letting a reader that has gone away end this program with SIGPIPE: the signal
// is held for the write and taken back when the write raised it.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // Checked first so that the sigtimedwait below takes only a SIGPIPE this write raised, never
    // one that was already waiting.
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t written = 0;
    do
        written = ::write(fd, data, size);
    while (written < 0 && errno == EINTR);
    // Saved because sigtimedwait and pthread_sigmask may change errno; restored so the caller sees
    // the write's own error.
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        // A zero timeout takes the pending SIGPIPE without waiting; it retries only on EINTR.
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

InputFeeder::InputFeeder(int sourceFd, int pipeFd)
    : sourceFd_(sourceFd), pipeFd_(pipeFd),
      writable_(std::make_unique<QSocketNotifier>(pipeFd, QSocketNotifier::Write))
{
    // Enabled only once a write finds the pipe full, so a pipe that has room does not wake the
    // event loop for nothing.
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, writable_.get(),
                     [this] { feed(); });
}

InputFeeder::~InputFeeder()
{
    closePipe();
    ::close(sourceFd_);
}

void InputFeeder::arrived(std::int64_t bytes)
{
    // The max keeps a smaller or late count from moving the mark back.
    arrived_ = std::max(arrived_, bytes);
    feed();
}

void InputFeeder::whole()
{
    whole_ = true;
    feed();
}

void InputFeeder::feed()
{
    if (pipeFd_ < 0)
        return;
    std::array<char, ChunkBytes> chunk;
    while (fed_ < arrived_) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(arrived_ - fed_, static_cast<std::int64_t>(chunk.size())));
        // pread at fed_ leaves the source's own offset untouched.
        const ssize_t got = ::pread(sourceFd_, chunk.data(), want, fed_);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 short of arrived_ means the file holds fewer bytes than reported.
        if (got <= 0) {
            broken_ = true;
            return closePipe();
        }
        const ssize_t written =
            writeWithoutSigpipe(pipeFd_, chunk.data(), static_cast<std::size_t>(got));
        // A full pipe stops the loop; the notifier calls feed again once the pipe has room, and
        // the same bytes are read again from fed_.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable_->setEnabled(true);
            return;
        }
        if (written < 0) {
            broken_ = true;
            return closePipe();
        }
        // A partial write counts only the bytes that went; the rest is read again next time round.
        fed_ += written;
    }
    writable_->setEnabled(false);
    // The pipe closes only when the file is whole and all arrived bytes are through.
    if (whole_)
        closePipe();
}

void InputFeeder::closePipe()
{
    if (pipeFd_ < 0)
        return;
    // Only disabled here: this may run inside the notifier's own signal.
    writable_->setEnabled(false);
    ::close(pipeFd_);
    // -1 turns later feed and closePipe calls, the destructor's among them, into no-ops.
    pipeFd_ = -1;
}

} // namespace drevolk
