// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace drevolk {

// The MP3 made from the FLV at `flvPath`: every ".flv" in the file's name becomes ".mp3"; the
// folders above it keep their names.
std::string mp3PathFor(const std::string& flvPath);

// The name a job's files take before any number: the title with each run of control characters
// as one blank (none at either end) and without the dots it starts with, which would hide the
// files; when that leaves nothing, the video's id likewise; else "video".
std::string jobFileName(std::string_view title, std::string_view videoId);

// The FLV of the job from `watchPage` whose files are named `name` in `folder`: "NAME.flv", else
// "NAME (2).flv", then 3 and on, the first whose FLV and MP3 are both free or hold a regular file
// whose source tag names `watchPage`. Another video's MP3, a file that says nothing of its source,
// or anything but a regular file (a pipe is never opened) is never replaced.
std::string jobFlvPath(const std::string& folder, const std::string& name,
                       const std::string& watchPage);

} // namespace drevolk
