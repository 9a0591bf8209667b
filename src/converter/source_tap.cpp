// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/source_tap.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace drevolk {

namespace {

// As much as one step moves: the most a pipe holds.
constexpr std::size_t StepBytes = SourceTap::CheckPipeBytes;

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

SourceTap::SourceTap(int source, int ffmpegInput, int checkInput)
    : source_(source), ffmpegInput_(ffmpegInput), checkInput_(checkInput),
      stopFd_(::eventfd(0, EFD_CLOEXEC)), nothing_(::open("/dev/null", O_WRONLY | O_CLOEXEC))
{
    setNonBlocking(source_);
    for (const int input : {source_, ffmpegInput_, checkInput_}) {
        setNonBlocking(input);
        // Fewer, larger steps; a pipe keeps its size when it may not grow.
        ::fcntl(input, F_SETPIPE_SZ, CheckPipeBytes);
    }
    thread_ = std::thread([this] { run(); });
}

SourceTap::~SourceTap()
{
    const std::uint64_t stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &stop, sizeof stop);
    thread_.join();
    ::close(stopFd_);
    if (nothing_ >= 0)
        ::close(nothing_);
}

void SourceTap::run()
{
    if (!spliceOn())
        copyOn();
    // ffmpeg and the check see the end of their input only once all of the source has passed.
    closeInput(ffmpegInput_);
    closeInput(checkInput_);
}

bool SourceTap::spliceOn()
{
    for (;;) {
        std::size_t size = StepBytes;
        if (checkInput_ >= 0) {
            // The check gets its copy of what the source holds first; the same bytes then go to
            // ffmpeg. A wait comes only when there is nothing to move.
            const ssize_t teed = ::tee(source_, checkInput_, StepBytes, SPLICE_F_NONBLOCK);
            if (teed == 0)
                return true;
            if (teed < 0) {
                if (errno == EINVAL && nothing_ >= 0)
                    return false;
                if (errno == EAGAIN) {
                    if (!await(source_, POLLIN) || !await(checkInput_, POLLOUT))
                        return true;
                }
                else if (errno != EINTR) {
                    // The check has read all it wants.
                    closeInput(checkInput_);
                }
                continue;
            }
            size = static_cast<std::size_t>(teed);
        }
        else if (nothing_ < 0) {
            return false;
        }
        else if (!await(source_, POLLIN)) {
            return true;
        }
        if (!moveToFfmpeg(size))
            return true;
    }
}

bool SourceTap::moveToFfmpeg(std::size_t size)
{
    // Without the check, whatever the source holds now is moved, once.
    const bool exact = checkInput_ >= 0;
    while (size > 0) {
        const int target = ffmpegInput_ >= 0 ? ffmpegInput_ : nothing_;
        const ssize_t moved =
            ::splice(source_, nullptr, target, nullptr, size, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
        if (moved == 0)
            return false;
        if (moved > 0) {
            if (!exact)
                return true;
            size -= static_cast<std::size_t>(moved);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            // After a tee the source holds the bytes, so it is ffmpeg's input that is full.
            if (!exact)
                return true;
            if (target == ffmpegInput_ && !await(ffmpegInput_, POLLOUT))
                return false;
            continue;
        }
        if (target == nothing_)
            return false;
        // ffmpeg stopped reading: the rest still reaches the check.
        closeInput(ffmpegInput_);
    }
    return true;
}

void SourceTap::copyOn()
{
    std::vector<unsigned char> piece(StepBytes);
    for (;;) {
        if (!await(source_, POLLIN))
            return;
        const ssize_t count = ::read(source_, piece.data(), piece.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            return;
        const auto size = static_cast<std::size_t>(count);
        if (!writeAll(ffmpegInput_, piece.data(), size) ||
            !writeAll(checkInput_, piece.data(), size))
            return;
    }
}

bool SourceTap::writeAll(int& fd, const unsigned char* data, std::size_t size)
{
    while (fd >= 0 && size > 0) {
        if (!await(fd, POLLOUT))
            return false;
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written < 0) {
            // Its reader has gone: the source still reaches the other.
            closeInput(fd);
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SourceTap::await(int fd, short events) const
{
    pollfd watched[] = {{fd, events, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        return (watched[1].revents & POLLIN) == 0;
    }
}

void SourceTap::closeInput(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace drevolk
