// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/growing_file.h"

#include <atomic>
#include <functional>
#include <thread>

namespace drevolk {

// The two readings a check makes while ffmpeg runs, each on a thread of its own: of the source, as
// it arrives or whole, and of the output as it grows. Destroyed before they end, they stop at once.
class FollowedReadings {
public:
    // `sourceFd`: the source's file, whole when `sourceWhole`; `outputFd`: ffmpeg's output. Both
    // stay open.
    FollowedReadings(int sourceFd, bool sourceWhole, int outputFd);
    ~FollowedReadings();
    FollowedReadings(const FollowedReadings&) = delete;
    FollowedReadings& operator=(const FollowedReadings&) = delete;

    GrowingFile& source() { return source_; }
    GrowingFile& output() { return output_; }
    // Set once the readings are to stop.
    const std::atomic<bool>& stopped() const { return stopped_; }

    void start(std::function<void()> readSource, std::function<void()> readOutput);
    // Nothing more will be written to either file: waits until both are read.
    void finish();

private:
    void join();

    GrowingFile source_;
    GrowingFile output_;
    std::atomic<bool> stopped_ = false;
    std::thread sourceReading_;
    std::thread outputReading_;
};

} // namespace drevolk
