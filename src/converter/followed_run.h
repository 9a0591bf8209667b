// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/confined_ffmpeg.h"
#include "converter/ffmpeg_messages.h"
#include "converter/legacy_options.h"
#include "converter/sound_following.h"
#include "converter/staged_output.h"

#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// ffmpeg's run with the check that follows it: the source read as it arrives when ffmpeg is fed
// on standard input, the output read as ffmpeg writes it, and ffmpeg's messages passed on.
class FollowedRun {
public:
    // `ffmpeg` outlives the run.
    FollowedRun(LegacyConversion& conversion, const StagedOutput& staged, bool sourceOnStdin,
                const ConfinedFfmpeg& ffmpeg);
    FollowedRun(const FollowedRun&) = delete;
    FollowedRun& operator=(const FollowedRun&) = delete;
    ~FollowedRun();

    // ffmpeg's exit status, once it has ended.
    int run();

    // Once ffmpeg has ended: why it could not write the output, when it said so.
    std::optional<std::string> writeFailure() { return messages_.writeFailure(); }

    // Once ffmpeg has ended well and nothing more will write to its output: nothing when the
    // output holds, else why not.
    std::optional<std::string> verdict();

private:
    void startCheck();

    LegacyConversion& conversion_;
    const StagedOutput& staged_;
    const bool sourceOnStdin_;
    const ConfinedFfmpeg& ffmpeg_;
    FfmpegMessages messages_;
    int outputFd_ = -1;
    std::unique_ptr<SoundFollower> check_;
    std::string checkMissing_;
};

} // namespace drevolk
