// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

namespace drevolk {

// Passes the source arriving on a descriptor on to ffmpeg's input and to the check's, on a thread
// of its own. From a pipe the bytes are passed on without being copied (tee(2), splice(2)). The
// check's input is a pipe, so what waits for the check is bounded by that pipe: when it is full
// the source waits for the check, and once the check has closed its end the source goes on to
// ffmpeg alone. ffmpeg's input is closed when the source ends; when ffmpeg stops reading, the
// source is still read to its end for the check. Both inputs are closed when the source ends.
class SourceTap {
public:
    // Takes `ffmpegInput` and `checkInput`, the write ends of the pipes that ffmpeg and the check
    // read; `source` stays open.
    SourceTap(int source, int ffmpegInput, int checkInput);
    // Stops passing the source on, and waits for the thread.
    ~SourceTap();
    SourceTap(const SourceTap&) = delete;
    SourceTap& operator=(const SourceTap&) = delete;

    // What the check's pipe holds at most, waiting to be read.
    static constexpr int CheckPipeBytes = 1 << 20;

private:
    void run();
    // Moves what the source holds on to both, without copying; false when the source is not a
    // pipe.
    bool spliceOn();
    // The same with a copy through our memory, for a source that is no pipe.
    void copyOn();
    // Hands `size` bytes to ffmpeg's input (or throws them away when ffmpeg has gone), moved
    // from the source; false when the source ended or the tap was stopped.
    bool moveToFfmpeg(std::size_t size);
    bool writeAll(int& fd, const unsigned char* data, std::size_t size);
    // Waits until `fd` is ready for `events`; false when told to stop meanwhile.
    bool await(int fd, short events) const;
    void closeInput(int& fd);

    const int source_;
    int ffmpegInput_;
    int checkInput_;
    const int stopFd_;
    const int nothing_;
    std::thread thread_;
};

} // namespace drevolk
