// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/growing_file.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

namespace {

// How long a read waits before it looks at the file again: the writer says nothing while it
// appends, only when it is done.
constexpr std::chrono::milliseconds LookAgain{10};
constexpr off_t WritebackStep = 1 << 20;

} // namespace

int GrowingFile::read(unsigned char* into, int size)
{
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
        const ssize_t count = ::pread(fd_, into, static_cast<size_t>(size), position_);
        if (count > 0) {
            position_ += count;
            startWriteback();
            return static_cast<int>(count);
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return -1;
        if (wasWhole)
            return 0;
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
    if (position_ - writebackStarted_ < WritebackStep)
        return;
    // Only a start: the writing goes on while the reading does, and a failure shows in the flush.
    ::sync_file_range(fd_, writebackStarted_, position_ - writebackStarted_, SYNC_FILE_RANGE_WRITE);
    writebackStarted_ = position_;
}

} // namespace drevolk
