// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace drevolk {

// ffmpeg's messages on their way to our standard error, on a thread of their own: the path ffmpeg
// writes to (a name the user never sees) becomes the output's name, and a failed write of the
// output is noted. ffmpeg reports such a failure and still exits 0 unless told to stop at any
// error, which would also stop it at damaged source packets that it otherwise steps over.
class FfmpegMessages {
public:
    FfmpegMessages(std::string target, std::string output);
    ~FfmpegMessages();
    FfmpegMessages(const FfmpegMessages&) = delete;
    FfmpegMessages& operator=(const FfmpegMessages&) = delete;

    // The descriptor ffmpeg writes its messages to; -1 when none could be made (they then go
    // straight to our standard error).
    int ffmpegEnd() const { return writeEnd_; }
    // Once ffmpeg has started: our copy of its end is closed.
    void started();
    // Waits until ffmpeg's last message has passed (it has ended).
    void finish();
    // Why ffmpeg could not write the output, as it said; nothing when it said nothing of the kind.
    std::optional<std::string> writeFailure();

private:
    void run();
    void passOn(std::string line);

    const std::string target_;
    const std::string output_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    std::mutex mutex_;
    std::optional<std::string> writeFailure_;
    std::thread thread_;
};

} // namespace drevolk
