// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/followed_run.h"

#include "converter/check_loader.h"
#include "converter/ffmpeg_process.h"
#include "converter/flv_mp3_check.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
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

bool makesMp3(const LegacyConversion& conversion)
{
    if (conversion.formatNamed())
        return conversion.format == "mp3";
    const std::string extension = std::filesystem::path(*conversion.output).extension().string();
    return extension.size() == 4 && ::strncasecmp(extension.c_str(), ".mp3", 4) == 0;
}

} // namespace

FollowedRun::FollowedRun(LegacyConversion& conversion, const StagedOutput& staged,
                         bool sourceOnStdin)
    : conversion_(conversion), staged_(staged), sourceOnStdin_(sourceOnStdin),
      messages_(staged.target(), *conversion.output)
{
}

FollowedRun::~FollowedRun()
{
    // The check may be waiting for source bytes that will not come now: the tap's end gives it
    // the end of them.
    tap_.reset();
    check_.reset();
    if (outputFd_ >= 0)
        ::close(outputFd_);
}

int FollowedRun::run()
{
    int ffmpegInput[2] = {-1, -1};
    int checkInput[2] = {-1, -1};
    if (sourceOnStdin_ &&
        (::pipe2(ffmpegInput, O_CLOEXEC) != 0 || ::pipe2(checkInput, O_CLOEXEC) != 0)) {
        std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(errno));
        for (const int fd : {ffmpegInput[0], ffmpegInput[1], checkInput[0], checkInput[1]})
            if (fd >= 0)
                ::close(fd);
        return 127;
    }
    const StartedFfmpeg started =
        startFfmpeg(conversion_.ffmpegArguments, ffmpegInput[0], messages_.ffmpegEnd());
    messages_.started();
    if (ffmpegInput[0] >= 0)
        ::close(ffmpegInput[0]);
    if (started.pid < 0) {
        for (const int fd : {ffmpegInput[1], checkInput[0], checkInput[1]})
            if (fd >= 0)
                ::close(fd);
        return started.status;
    }
    if (sourceOnStdin_)
        tap_ = std::make_unique<SourceTap>(STDIN_FILENO, ffmpegInput[1], checkInput[1]);
    startCheck(checkInput[0]);
    const int status = awaitFfmpeg(started.pid);
    messages_.finish();
    return status;
}

std::optional<std::string> FollowedRun::verdict()
{
    if (!check_)
        return checkMissing_;
    return check_->verdict();
}

void FollowedRun::startCheck(int sourcePipe)
{
    if (!sourceOnStdin_ && conversion_.inputs.empty()) {
        checkMissing_ = "no input to check the output against";
        return;
    }
    outputFd_ = ::open(staged_.target().c_str(), O_RDONLY | O_CLOEXEC);
    if (outputFd_ < 0) {
        checkMissing_ = std::string("cannot read the output: ") + std::strerror(errno);
        if (sourcePipe >= 0)
            ::close(sourcePipe);
        return;
    }
    const AskedSound asked{figure(conversion_.sampleRate), figure(conversion_.channels)};
    const std::string sourcePath = sourceOnStdin_ ? "" : conversion_.inputs.front();
    const FollowRequest request{sourcePath, sourcePipe, outputFd_, staged_.target(), asked};
    if (makesMp3(conversion_))
        check_ = followMp3FromFlv(request, &moduleSourceMeasure);
    else
        check_ = startSoundCheck(request, checkMissing_);
}

} // namespace drevolk
