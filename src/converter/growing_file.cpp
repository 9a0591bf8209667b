// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/growing_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {

namespace {

// How long a read waits before it looks at the file again: the writer says nothing while it
// appends, only when it is done, which ends the wait at once. A look costs a wakeup whether the
// file grew or not, and a download may take many minutes; a reader that falls behind meanwhile
// catches up at the next look.
constexpr std::chrono::seconds LookAgain{1};
constexpr off_t WritebackStep = 1 << 20;

} // namespace

int GrowingFile::read(unsigned char* into, int size)
{
    for (;;) {
        const off_t end = awaitSize(position_ + 1);
        if (end < 0)
            return -1;
        if (end <= position_)
            return 0;
        const ssize_t count = ::pread(fd_, into, static_cast<size_t>(size), position_);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        // Shorter than it said: it is looked at again.
        if (count == 0)
            continue;
        position_ += count;
        startWriteback();
        return static_cast<int>(count);
    }
}

std::int64_t GrowingFile::skip(std::int64_t count)
{
    const off_t end = awaitSize(position_ + count);
    if (end < 0)
        return -1;
    const off_t skipped = std::clamp<off_t>(end - position_, 0, count);
    position_ += skipped;
    return skipped;
}

off_t GrowingFile::awaitSize(off_t end)
{
    if (seenSize_ >= end)
        return seenSize_;
    for (;;) {
        bool wasWhole = false;
        {
            std::lock_guard lock(mutex_);
            if (stopped_) {
                errno = ECANCELED;
                return -1;
            }
            wasWhole = whole_;
        }
        // Once the file is whole, one more look sees every byte written before that.
        struct stat status = {};
        if (::fstat(fd_, &status) != 0)
            return -1;
        seenSize_ = status.st_size;
        if (seenSize_ >= end || wasWhole)
            return seenSize_;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, LookAgain, [this] { return whole_ || stopped_; });
    }
}

void GrowingFile::whole()
{
    std::lock_guard lock(mutex_);
    whole_ = true;
    changed_.notify_all();
}

void GrowingFile::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

void GrowingFile::startWriteback()
{
    if (writeback_ != Writeback::Start || position_ - writebackStarted_ < WritebackStep)
        return;
    // Only a start: the writing goes on while the reading does, and a failure shows in the flush.
    ::sync_file_range(fd_, writebackStarted_, position_ - writebackStarted_, SYNC_FILE_RANGE_WRITE);
    writebackStarted_ = position_;
}

} // namespace drevolk
