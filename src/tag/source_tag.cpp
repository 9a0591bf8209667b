// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/source_tag.h"

#include <fstream>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <urllinkframe.h>

namespace drevolk {
namespace {

// TagLib looks for a tag through a file that does not start with one, up to its first MPEG frame
// or its end: a large file of another kind would be read whole.
bool startsWithId3v2Tag(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[3] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "ID3";
}

} // namespace

std::optional<std::string> readSourceTag(const std::string& path)
{
    if (!startsWithId3v2Tag(path))
        return std::nullopt;
    TagLib::MPEG::File file(path.c_str(), false);
    TagLib::ID3v2::Tag* id3 = file.isValid() ? file.ID3v2Tag() : nullptr;
    if (id3 == nullptr)
        return std::nullopt;
    for (const TagLib::ID3v2::Frame* frame : id3->frameList("WOAS")) {
        if (const auto* link = dynamic_cast<const TagLib::ID3v2::UrlLinkFrame*>(frame))
            // Written one byte a character, so read back the same way.
            return link->url().to8Bit(false);
    }
    return std::nullopt;
}

} // namespace drevolk
