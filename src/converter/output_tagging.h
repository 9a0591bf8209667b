// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/staged_output.h"
#include "tag/mp3_tags.h"

#include <string>
#include <string_view>

namespace drevolk {

// ffmpeg's option that leaves room in the output's own tag, so that the title and the source are
// written there and nothing else of the output moves.
inline constexpr std::string_view TagRoomOption = "-metadata_header_padding";

// The room to ask for: the frames that will be written, and some for how ffmpeg's own frames are
// written again.
std::string tagRoomBytes(const Mp3Tags& tags);

// Gives the made output, still without its name, its title and source, in the room its tag holds.
// An MP3 that cannot carry them there stays as it was, and `notice` says why. False, with `error`
// set, when the tag could not be written (the output is then not to be used).
bool tagOutput(const StagedOutput& made, const Mp3Tags& tags, std::string& notice,
               std::string& error);

} // namespace drevolk
