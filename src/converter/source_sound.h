// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// How long the sound of the whole FLV at `path` lasts, in seconds, read before ffmpeg starts so
// that its limits can be set from it; nothing when it is no FLV, holds no sound or cannot be read.
std::optional<double> flvSoundSeconds(const std::string& path);

} // namespace drevolk
