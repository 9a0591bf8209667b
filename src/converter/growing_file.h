// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/source_input.h"

#include <condition_variable>
#include <mutex>
#include <sys/types.h>

namespace drevolk {

// A file read while another process appends to it: a read waits for bytes until the file is
// declared whole. Reads are made at offsets, so a descriptor shared with the writer keeps its
// place. The file is never changed.
class GrowingFile : public SourceInput {
public:
    enum class Writeback { Leave, Start };

    // `fd` stays open. With Writeback::Start, what has been read is sent on its way to the disk
    // meanwhile, so a flush at the end has little left to write.
    explicit GrowingFile(int fd, Writeback writeback = Writeback::Leave)
        : fd_(fd), writeback_(writeback)
    {
    }

    // Copies at most `size` bytes from where the last read or skip ended; 0 at the end of a whole
    // file, -1 with errno set when it cannot be read or the reading was stopped (ECANCELED).
    int read(unsigned char* into, int size) override;
    // Passes over the next `count` bytes once they are there, or as far as a whole file goes.
    std::int64_t skip(std::int64_t count) override;

    // Nothing more will be appended.
    void whole();
    // Reading ends now: a waiting read returns.
    void stop();

private:
    // Waits until the file reaches `end`, or is whole: its size then; -1 with errno set when it
    // cannot be told, or the reading was stopped.
    off_t awaitSize(off_t end);
    void startWriteback();

    const int fd_;
    const Writeback writeback_;
    off_t position_ = 0;
    // The size the file was last seen to have.
    off_t seenSize_ = 0;
    off_t writebackStarted_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool whole_ = false;
    bool stopped_ = false;
};

} // namespace drevolk
