// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/followed_run.h"

#include "converter/check_loader.h"
#include "converter/ffmpeg_process.h"
#include "converter/flv_mp3_check.h"
#include "exec/converter_environment.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

namespace {

// Nothing when the value is absent or does not start with digits; `from_chars` reads a leading
// number, so "44100Hz" gives 44100.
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
                         bool sourceOnStdin, const ConfinedFfmpeg& ffmpeg)
    : conversion_(conversion), staged_(staged), sourceOnStdin_(sourceOnStdin), ffmpeg_(ffmpeg),
      messages_(staged.target(), *conversion.output)
{
}

// The check goes first, so its reading threads stop before the output descriptor they read is
// closed.
FollowedRun::~FollowedRun()
{
    check_.reset();
    if (outputFd_ >= 0)
        ::close(outputFd_);
}

// The messages are told ffmpeg started even when it did not. The check starts only when ffmpeg
// did, and the messages finish after ffmpeg has ended.
int FollowedRun::run()
{
    // Fed on standard input, ffmpeg reads it itself: every byte of the video passes through the
    // kernel once, and the check reads only the tags it needs of the source's file.
    const StartedFfmpeg started =
        startFfmpeg(conversion_.ffmpegArguments, -1, messages_.ffmpegEnd(), ffmpeg_.program,
                    ffmpeg_.confinement.get());
    messages_.started();
    if (started.pid < 0)
        return started.status;
    startCheck();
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

// On no input, or an output that cannot be opened, `check_` stays null and `checkMissing_` says
// why; `verdict` then returns that. `startSoundCheck` may also fill `checkMissing_`.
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
    // A source on standard input has no path and is followed through `ArrivingSourceFd` as it
    // arrives; otherwise the first input is read by its path.
    const std::string sourcePath = sourceOnStdin_ ? "" : conversion_.inputs.front();
    const FollowRequest request{sourcePath, sourceOnStdin_ ? ArrivingSourceFd : -1,
                                outputFd_,  staged_.target(),
                                asked,      ffmpeg_.sourceSeconds};
    // An MP3 output takes the FLV reading, with the loaded module's measurer for sources that are
    // not FLV.
    if (makesMp3(conversion_))
        check_ = followMp3FromFlv(request, &moduleSourceMeasure);
    else
        check_ = startSoundCheck(request, checkMissing_);
}

} // namespace drevolk
