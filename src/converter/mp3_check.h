// SPDX-License-Identifier: GPL-3.0-or-later
// The check of an MP3 output without libav: its frames are walked as it grows, and only its first
// and last frames are decoded.
#pragma once

#include "converter/growing_file.h"
#include "converter/sound_following.h"

#include <cstdint>
#include <optional>
#include <string>

namespace drevolk {

// The output's sound frames as it grew, the last ones decoding as asked.
struct MadeMp3 {
    // The sound frames, the heading Xing or Info frame left out, and how long they last.
    std::int64_t frames = 0;
    double seconds = 0;
    std::optional<std::string> problem;
};

// Reads `made` (whose descriptor is `fd`) to its end.
MadeMp3 measureMadeMp3(GrowingFile& made, int fd, const AskedSound& asked);

// The output's start read again once nothing more will write to it: its first frames decode as
// asked, and its Xing or Info frame says how many sound frames follow.
struct Mp3Start {
    std::optional<std::string> problem;
    std::optional<std::int64_t> promisedFrames;
};

Mp3Start checkMp3Start(const std::string& path, const AskedSound& asked);

} // namespace drevolk
