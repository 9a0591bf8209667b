// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// The watch page's address that the file at `path` names in its ID3v2 source frame (WOAS), as
// written by writeMp3Tags. Nothing when the file is missing, cannot be read, is not a regular
// file (a link, a pipe, a device, a folder), or has no such frame: only a tag at the start of the
// file counts, so a file of another kind is not searched. Never waits on what holds the name.
std::optional<std::string> readSourceTag(const std::string& path);

// Whether the file at `path`, one of the caller's own, starts with an ID3v2 tag. TagLib looks for a
// tag through a file that does not start with one, up to its first MPEG frame or its end.
bool startsWithId3v2Tag(const std::string& path);

} // namespace drevolk
