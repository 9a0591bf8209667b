// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/source_tap.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr std::size_t PieceSize = 64 * 1024;

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

SourceTap::SourceTap(int source, int ffmpegInput)
    : source_(source), ffmpegInput_(ffmpegInput), stopFd_(::eventfd(0, EFD_CLOEXEC))
{
    setNonBlocking(source_);
    setNonBlocking(ffmpegInput_);
    thread_ = std::thread([this] { run(); });
}

SourceTap::~SourceTap()
{
    const std::uint64_t stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &stop, sizeof stop);
    thread_.join();
    if (ffmpegInput_ >= 0)
        ::close(ffmpegInput_);
    ::close(stopFd_);
}

int SourceTap::read(unsigned char* into, int size)
{
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [this] { return !kept_.empty() || ended_ || abandoned_; });
    if (abandoned_ || kept_.empty())
        return 0;
    std::vector<unsigned char>& front = kept_.front();
    const std::size_t count = std::min(front.size() - readInFront_, static_cast<std::size_t>(size));
    std::memcpy(into, front.data() + readInFront_, count);
    readInFront_ += count;
    if (readInFront_ == front.size()) {
        kept_.pop_front();
        readInFront_ = 0;
    }
    return static_cast<int>(count);
}

void SourceTap::abandon()
{
    std::lock_guard lock(mutex_);
    abandoned_ = true;
    kept_.clear();
    arrived_.notify_all();
}

void SourceTap::run()
{
    std::vector<unsigned char> piece(PieceSize);
    for (;;) {
        if (!await(source_, POLLIN))
            break;
        const ssize_t count = ::read(source_, piece.data(), piece.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            break;
        const auto size = static_cast<std::size_t>(count);
        if (ffmpegInput_ >= 0 && !passOn(piece.data(), size)) {
            ::close(ffmpegInput_);
            ffmpegInput_ = -1;
        }
        keep(piece.data(), size);
    }
    // ffmpeg sees the end of its input only once all of the source has passed.
    if (ffmpegInput_ >= 0) {
        ::close(ffmpegInput_);
        ffmpegInput_ = -1;
    }
    std::lock_guard lock(mutex_);
    ended_ = true;
    arrived_.notify_all();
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

bool SourceTap::passOn(const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        if (!await(ffmpegInput_, POLLOUT))
            return false;
        const ssize_t written = ::write(ffmpegInput_, data, size);
        if (written < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (written < 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void SourceTap::keep(const unsigned char* data, std::size_t size)
{
    std::lock_guard lock(mutex_);
    if (abandoned_)
        return;
    kept_.emplace_back(data, data + size);
    arrived_.notify_all();
}

} // namespace drevolk
