// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// What a made MP3 says about where it came from.
struct Mp3Tags {
    // The video's title as received: UTF-8 when it is valid UTF-8, else Latin-1.
    std::string title;
    // The watch page's address.
    std::string source;
};

// Gives the MP3 at `path` an ID3v2.4 tag with the title and the source address. The tag is written
// on a copy beside the MP3 that replaces it only when whole, so a failure leaves the MP3 as it
// was. Nothing when it worked, else why not.
std::optional<std::string> writeMp3Tags(const std::string& path, const Mp3Tags& tags);

// Why a tagged copy was not made.
struct TaggedCopyFailure {
    std::string why;
    // The errno of a failed read or write of the files; 0 when the MP3 itself could not be tagged.
    int error = 0;
};

// Writes the MP3 at `path` into `copyFd`, an empty file, with an ID3v2.4 tag that carries the title
// and the source address in place of its own; the MP3 itself is only read. Nothing when it worked.
std::optional<TaggedCopyFailure> writeTaggedCopy(const std::string& path, int copyFd,
                                                 const Mp3Tags& tags);

} // namespace drevolk
