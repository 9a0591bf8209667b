// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/source_tag.h"

#include <fcntl.h>
#include <fstream>
#include <id3v2framefactory.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <string_view>
#include <sys/stat.h>
#include <tfilestream.h>
#include <unistd.h>
#include <urllinkframe.h>

namespace drevolk {

namespace {

// The file at `path` opened for reading when it is a regular file that starts with an ID3v2 tag;
// -1 otherwise. Opening never waits: a pipe or a device under the name is refused before any read,
// and a link is not followed. TagLib looks for a tag through a file that does not start with one,
// up to its first MPEG frame or its end, so a large file of another kind would be read whole.
int openTaggedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    char magic[3] = {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        ::pread(fd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
        std::string_view(magic, sizeof magic) == "ID3")
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

bool startsWithId3v2Tag(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char magic[3] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, sizeof magic) == "ID3";
}

std::optional<std::string> readSourceTag(const std::string& path)
{
    const int fd = openTaggedFile(path);
    if (fd < 0)
        return std::nullopt;
    // The stream owns the descriptor from here on.
    TagLib::FileStream stream(fd, true);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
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
