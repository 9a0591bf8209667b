// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/output_tagging.h"

namespace drevolk {

namespace {

constexpr std::size_t RewrittenFramesBytes = 512;

} // namespace

std::string tagRoomBytes(const Mp3Tags& tags)
{
    return std::to_string(tagFramesBytes(tags) + RewrittenFramesBytes);
}

bool tagOutput(const StagedOutput& made, const Mp3Tags& tags, std::string& notice,
               std::string& error)
{
    // A source frame cannot name an empty address: the MP3 is kept as it is.
    if (tags.source.empty()) {
        notice = "no source address was handed over";
        return true;
    }
    const auto failure = writeTagsInRoom(made.target(), tags);
    if (!failure)
        return true;
    if (failure->writeFailed) {
        error = failure->why;
        return false;
    }
    notice = failure->why;
    return true;
}

} // namespace drevolk
