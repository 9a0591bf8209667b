// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tag/mp3_tags.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drevolk {

// The tags travel to the converter in its environment, so its command line stays as it is.

// "NAME=value" entries that hand `tags` to the converter. The environment cannot carry a NUL byte:
// a title is cut at its first one.
std::vector<std::string> tagEnvironment(const Mp3Tags& tags);
// The tags this process was handed; nothing when it was handed none.
std::optional<Mp3Tags> tagsFromEnvironment();

// Opens the converter's line that says why its MP3, made and kept, carries no tag.
inline constexpr std::string_view UntaggedNotice = "The MP3 carries no title: ";

} // namespace drevolk
