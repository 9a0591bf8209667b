// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/followed_run.h"

#include "converter/check_loader.h"
#include "converter/ffmpeg_process.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

namespace {

std::optional<int> figure(const std::optional<std::string>& value)
{
    int read = 0;
    if (!value ||
        std::from_chars(value->data(), value->data() + value->size(), read).ec != std::errc())
        return std::nullopt;
    return read;
}

} // namespace

FollowedRun::FollowedRun(LegacyConversion& conversion, const StagedOutput& staged,
                         bool sourceOnStdin)
    : conversion_(conversion), staged_(staged), sourceOnStdin_(sourceOnStdin)
{
}

FollowedRun::~FollowedRun()
{
    // The check may be waiting for source bytes that will not come now.
    if (tap_)
        tap_->abandon();
    check_.reset();
    tap_.reset();
    if (outputFd_ >= 0)
        ::close(outputFd_);
}

int FollowedRun::run()
{
    int input[2] = {-1, -1};
    if (sourceOnStdin_ && ::pipe2(input, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(errno));
        return 127;
    }
    const StartedFfmpeg started = startFfmpeg(conversion_.ffmpegArguments, input[0]);
    if (input[0] >= 0)
        ::close(input[0]);
    if (started.pid < 0) {
        if (input[1] >= 0)
            ::close(input[1]);
        return started.status;
    }
    if (sourceOnStdin_)
        tap_ = std::make_unique<SourceTap>(STDIN_FILENO, input[1]);
    startCheck();
    return awaitFfmpeg(started.pid);
}

std::optional<std::string> FollowedRun::verdict()
{
    if (!check_)
        return checkMissing_;
    return check_->verdict();
}

void FollowedRun::startCheck()
{
    if (!sourceOnStdin_ && conversion_.inputs.empty()) {
        checkMissing_ = "no input to check the output against";
        return;
    }
    outputFd_ = ::open(staged_.target().c_str(), O_RDONLY | O_CLOEXEC);
    if (outputFd_ < 0) {
        checkMissing_ = std::string("cannot read the output: ") + std::strerror(errno);
        return;
    }
    const AskedSound asked{figure(conversion_.sampleRate), figure(conversion_.channels)};
    const std::string sourcePath = sourceOnStdin_ ? "" : conversion_.inputs.front();
    check_ = startSoundCheck({sourcePath, tap_.get(), outputFd_, asked}, checkMissing_);
}

} // namespace drevolk
