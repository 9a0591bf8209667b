// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <sys/types.h>

namespace drevolk {

// A file read while another process appends to it: a read waits for bytes until the file is
// declared whole. What has been read is sent on its way to the disk meanwhile, so a flush at the
// end has little left to write.
class GrowingFile {
public:
    explicit GrowingFile(int fd) : fd_(fd) {}

    // Copies at most `size` bytes from where the last read ended; 0 at the end of a whole file,
    // -1 with errno set when it cannot be read or the reading was stopped (ECANCELED).
    int read(unsigned char* into, int size);

    // Nothing more will be appended.
    void whole();
    // Reading ends now: a waiting read returns.
    void stop();

private:
    void startWriteback();

    const int fd_;
    off_t position_ = 0;
    off_t writebackStarted_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool whole_ = false;
    bool stopped_ = false;
};

} // namespace drevolk
