// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/source_input.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {

namespace {

// Repeats read(2) only when a signal interrupted it; any other result, -1 with errno included,
// goes back to the caller.
int readRetried(int fd, unsigned char* into, int size)
{
    for (;;) {
        const ssize_t count = ::read(fd, into, static_cast<std::size_t>(size));
        if (count >= 0 || errno != EINTR)
            return static_cast<int>(count);
    }
}

} // namespace

// nothing_ is splice's sink; when /dev/null cannot be opened it stays negative and skip reads the
// bytes instead.
PipeInput::PipeInput(int pipe) : pipe_(pipe), nothing_(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {}

PipeInput::~PipeInput()
{
    ::close(pipe_);
    if (nothing_ >= 0)
        ::close(nothing_);
}

int PipeInput::read(unsigned char* into, int size)
{
    return readRetried(pipe_, into, size);
}

std::int64_t PipeInput::skip(std::int64_t count)
{
    std::int64_t skipped = 0;
    unsigned char piece[4096];
    while (skipped < count) {
        const auto left = static_cast<std::size_t>(count - skipped);
        ssize_t moved =
            nothing_ >= 0 ? ::splice(pipe_, nullptr, nothing_, nullptr, left, SPLICE_F_MOVE) : -1;
        // When splice fails for a reason other than a signal, the bytes are read into piece and
        // dropped.
        if (moved < 0 && errno != EINTR)
            moved = ::read(pipe_, piece, std::min(left, sizeof piece));
        // The writer closing its end gives 0, so the count returned may fall short of the one
        // asked.
        if (moved == 0)
            break;
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return -1;
        skipped += moved;
    }
    return skipped;
}

FileInput::FileInput(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    struct stat status = {};
    // The size taken at opening bounds skip, so it never moves past the end as the file stood
    // then.
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0)
        size_ = status.st_size;
}

FileInput::~FileInput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int FileInput::read(unsigned char* into, int size)
{
    const int count = readRetried(fd_, into, size);
    if (count > 0)
        position_ += count;
    return count;
}

std::int64_t FileInput::skip(std::int64_t count)
{
    // Size 100, position 90 and count 50 skip 10; a position beyond the size skips 0.
    const std::int64_t skipped = std::clamp<std::int64_t>(size_ - position_, 0, count);
    if (::lseek(fd_, position_ + skipped, SEEK_SET) < 0)
        return -1;
    position_ += skipped;
    return skipped;
}

} // namespace drevolk
