// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/staged_output.h"
#include "tag/mp3_tags.h"

#include <string>
#include <string_view>

namespace drevolk {

// ffmpeg's options that leave room in the output's own tag for the title and the source, so
// tagging writes only the tag.
inline constexpr std::string_view TagRoomOption = "-metadata_header_padding";
inline constexpr std::string_view TagRoomBytes = "4096";

// Gives the made output, still without its name, its title and source. An MP3 that cannot carry
// them stays as it is, and `notice` says why. False, with `error` set, when the tag could not be
// written (the output is then not to be used).
bool tagOutput(const StagedOutput& made, const Mp3Tags& tags, std::string& notice,
               std::string& error);

} // namespace drevolk
