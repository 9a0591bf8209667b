// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace drevolk {

// Passes the source arriving on a descriptor on to ffmpeg's input, on a thread of its own, and
// keeps each piece for a reader until it has read it. ffmpeg's input is closed when the source
// ends; when ffmpeg stops reading, the source is still read to its end for the reader.
class SourceTap : public ByteSource {
public:
    // Takes `ffmpegInput`, the write end of the pipe that ffmpeg reads; `source` stays open.
    SourceTap(int source, int ffmpegInput);
    // Stops passing the source on, and waits for the thread.
    ~SourceTap() override;
    SourceTap(const SourceTap&) = delete;
    SourceTap& operator=(const SourceTap&) = delete;

    int read(unsigned char* into, int size) override;

    // Nothing will read the kept pieces: reads return 0 from now on, and nothing more is kept.
    void abandon();

private:
    void run();
    // Waits until `fd` is ready for `events`; false when told to stop meanwhile.
    bool await(int fd, short events) const;
    bool passOn(const unsigned char* data, std::size_t size);
    void keep(const unsigned char* data, std::size_t size);

    const int source_;
    int ffmpegInput_;
    const int stopFd_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::vector<unsigned char>> kept_;
    std::size_t readInFront_ = 0;
    bool ended_ = false;
    bool abandoned_ = false;
    std::thread thread_;
};

} // namespace drevolk
