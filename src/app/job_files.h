// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace drevolk {

// The MP3 made from the FLV at `flvPath`: every ".flv" in the file's name becomes ".mp3"; the
// folders above it keep their names.
std::string mp3PathFor(const std::string& flvPath);

} // namespace drevolk
