// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/source_tag.h"

#include <fstream>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <urllinkframe.h>

namespace drevolk {

bool startsWithId3v2Tag(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[3] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "ID3";
}

std::optional<std::string> readSourceTag(const std::string& path)
{
    // A large file of another kind would otherwise be read whole.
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
