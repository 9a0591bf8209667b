// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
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

// Why an MP3 was not tagged.
struct TaggingFailure {
    std::string why;
    // The MP3 may have changed: the tag was being written when it failed. False when the MP3
    // itself cannot carry a tag and was left as it was.
    bool writeFailed = false;
};

// Gives the MP3 at `path` an ID3v2.4 tag that carries the title and the source address in place
// of its own, in the file itself: when its tag leaves room enough, only the tag is written.
// Nothing when it worked.
std::optional<TaggingFailure> writeTagsInPlace(const std::string& path, const Mp3Tags& tags);

// The bytes the title and source frames take in a tag: the room an MP3's tag must leave for them.
std::size_t tagFramesBytes(const Mp3Tags& tags);

// As writeTagsInPlace, but only in the room the MP3's tag at its start holds, so that nothing
// else of the file moves: its tag is rewritten at its own size, and read back. An MP3 whose tag
// has no room for them is left as it was.
std::optional<TaggingFailure> writeTagsInRoom(const std::string& path, const Mp3Tags& tags);

} // namespace drevolk
