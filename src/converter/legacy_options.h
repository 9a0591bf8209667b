#pragma once

#include <string>
#include <vector>

namespace drevolk {

// The arguments for today's ffmpeg (its name first) that mean what `legacyArguments`, written in
// the older FFmpeg syntax that the conversion engine speaks, meant then: bit rates given as bare
// kbit/s figures get their unit, removed options are replaced or dropped, retired encoder names
// become today's. Anything not known is passed on unchanged.
std::vector<std::string> toFfmpegArguments(const std::vector<std::string>& legacyArguments);

} // namespace drevolk
