// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/mp3_tags.h"

#include "common/utf8.h"
#include "tag/source_tag.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <id3v2header.h>
#include <id3v2synchdata.h>
#include <id3v2tag.h>
#include <memory>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <unistd.h>
#include <urllinkframe.h>

namespace drevolk {
namespace {

namespace fs = std::filesystem;

// Turns an errno value into its text.
std::string systemError(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// A hidden file beside the MP3 that goes away unless it has been put in the MP3's place.
class StagedCopy {
public:
    // The copy is made in the MP3's own folder so that rename replaces the MP3 within one file
    // system. Example: for song.mp3 it is .song.mp3.XXXXXX, with the Xs filled in by mkstemp. The
    // descriptor is closed at once because later steps open the copy by its path. An empty path
    // tells the caller that no copy was made.
    explicit StagedCopy(const fs::path& mp3)
        : path_((mp3.parent_path() / ("." + mp3.filename().string() + ".XXXXXX")).string())
    {
        const int fd = ::mkstemp(path_.data());
        if (fd < 0) {
            problem_ = systemError(errno);
            path_.clear();
            return;
        }
        ::close(fd);
    }
    // Every early return in writeMp3Tags thus removes the copy. Only placed() stops this, once the
    // copy has become the MP3.
    ~StagedCopy()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    StagedCopy(const StagedCopy&) = delete;
    StagedCopy& operator=(const StagedCopy&) = delete;

    const std::string& path() const { return path_; }
    // Why it could not be made; empty when it was.
    const std::string& problem() const { return problem_; }
    void placed() { path_.clear(); }

private:
    std::string path_;
    std::string problem_;
};

// Writes the file's data to the disk, so the renamed copy is whole even after a crash.
bool flushToDisk(const std::string& path)
{
    // fsync needs only a descriptor, so a read-only one is used.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

constexpr const char* NotAnMp3 = "it could not be read as an MP3";

bool isMp3(TagLib::MPEG::File& file)
{
    // TagLib takes any file for one that may still get its frames; an MP3 has them already.
    return file.isValid() && file.firstFrameOffset() >= 0;
}

// When the bytes are not valid UTF-8, Latin-1 keeps each byte as one character.
TagLib::String::Type titleEncoding(const Mp3Tags& tags)
{
    // The frame keeps the title's own bytes in the encoding they are in.
    return isUtf8(tags.title) ? TagLib::String::UTF8 : TagLib::String::Latin1;
}

// The caller owns the new frame: a tag takes it in addFrame, and tagFramesBytes frees it itself.
TagLib::ID3v2::Frame* titleFrame(const Mp3Tags& tags)
{
    const TagLib::String::Type encoding = titleEncoding(tags);
    auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", encoding);
    title->setText(TagLib::String(tags.title, encoding));
    return title;
}

// The address is stored byte for byte as Latin-1 and compared back with to8Bit(false) in carries.
TagLib::ID3v2::Frame* sourceFrame(const Mp3Tags& tags)
{
    // An empty frame of its kind, then its address.
    auto* source = new TagLib::ID3v2::UrlLinkFrame(TagLib::ByteVector("WOAS\0\0\0\0\0\0", 10));
    source->setUrl(TagLib::String(tags.source, TagLib::String::Latin1));
    return source;
}

// The old frames are removed first, so the tag ends with one title frame and one source frame.
void setFrames(TagLib::ID3v2::Tag* id3, const Mp3Tags& tags)
{
    id3->removeFrames("TIT2");
    id3->removeFrames("WOAS");
    id3->addFrame(titleFrame(tags));
    id3->addFrame(sourceFrame(tags));
}

// Only the first frame of each kind is compared. The title is compared in the same encoding it was
// written in.
bool carries(TagLib::ID3v2::Tag* id3, const Mp3Tags& tags)
{
    const auto titles = id3->frameList("TIT2");
    const auto sources = id3->frameList("WOAS");
    const auto* source = sources.isEmpty()
                             ? nullptr
                             : dynamic_cast<const TagLib::ID3v2::UrlLinkFrame*>(sources.front());
    return !titles.isEmpty() && source != nullptr &&
           titles.front()->toString() == TagLib::String(tags.title, titleEncoding(tags)) &&
           source->url().to8Bit(false) == tags.source;
}

// The tag `id3` of `file` rendered with the tags at its present size; empty when they do not fit.
TagLib::ByteVector renderInRoom(TagLib::ID3v2::Tag* id3, const Mp3Tags& tags)
{
    // completeTagSize counts the 10-byte header. A tag with a footer, or with no room beyond its
    // header, is refused.
    const unsigned int room = id3->header()->completeTagSize();
    if (id3->header()->footerPresent() || room <= TagLib::ID3v2::Header::size())
        return {};
    // This changes only the tag in memory; the file is written later, by writeAt0.
    setFrames(id3, tags);
    TagLib::ByteVector rendered = id3->render(TagLib::ID3v2::v4);
    // What follows the frames is padding: zeros, however much TagLib chose.
    unsigned int used = rendered.size();
    while (used > TagLib::ID3v2::Header::size() && rendered[static_cast<int>(used - 1)] == 0)
        --used;
    if (used > room)
        return {};
    // The zeros padded to the old size keep the audio at its offset, and the header's size field
    // is rewritten to match. Example: for room 4096, bytes 6 to 9 hold 4086 in synchsafe form.
    rendered.resize(room, '\0');
    const TagLib::ByteVector size =
        TagLib::ID3v2::SynchData::fromUInt(room - TagLib::ID3v2::Header::size());
    for (unsigned int i = 0; i < size.size(); ++i)
        rendered[static_cast<int>(6 + i)] = size[static_cast<int>(i)];
    return rendered;
}

std::optional<std::string> writeAt0(const std::string& path, const TagLib::ByteVector& bytes)
{
    // There is no O_TRUNC, so only the bytes written are replaced. Partial writes continue from
    // where they stopped, EINTR is retried, and a write of 0 bytes is taken as EIO.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    off_t at = 0;
    std::optional<std::string> failure;
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, left, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            failure = systemError(written < 0 ? errno : EIO);
            break;
        }
        data += written;
        at += written;
        left -= static_cast<std::size_t>(written);
    }
    // A failed close is reported only when no write had failed before it.
    if (::close(fd) != 0 && !failure)
        failure = systemError(errno);
    return failure;
}

} // namespace

std::optional<TaggingFailure> writeTagsInPlace(const std::string& path, const Mp3Tags& tags)
{
    // The false skips reading the audio properties.
    TagLib::MPEG::File file(path.c_str(), false);
    if (!isMp3(file))
        return TaggingFailure{NotAnMp3, false};
    if (file.readOnly())
        return TaggingFailure{"it could not be opened for writing", false};
    setFrames(file.ID3v2Tag(true), tags);
    // StripNone keeps the file's other tags, and DoNotDuplicate writes no copy of the ID3v2 frames
    // into them.
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        return TaggingFailure{"the tag could not be written", true};
    return std::nullopt;
}

std::size_t tagFramesBytes(const Mp3Tags& tags)
{
    const std::unique_ptr<TagLib::ID3v2::Frame> title(titleFrame(tags));
    const std::unique_ptr<TagLib::ID3v2::Frame> source(sourceFrame(tags));
    // Each frame renders with its own header, so the sum is the full room the two need.
    return title->render().size() + source->render().size();
}

std::optional<TaggingFailure> writeTagsInRoom(const std::string& path, const Mp3Tags& tags)
{
    std::error_code unreadable;
    const auto sizeBefore = fs::file_size(path, unreadable);
    TagLib::ByteVector rendered;
    {
        // The scope closes TagLib's handle before writeAt0 opens the file. Only a tag found at
        // byte 0 by startsWithId3v2Tag is rewritten.
        TagLib::MPEG::File file(path.c_str(), false);
        if (!isMp3(file))
            return TaggingFailure{NotAnMp3, false};
        TagLib::ID3v2::Tag* id3 = startsWithId3v2Tag(path) ? file.ID3v2Tag() : nullptr;
        if (id3 != nullptr)
            rendered = renderInRoom(id3, tags);
    }
    if (rendered.isEmpty())
        return TaggingFailure{"its tag has no room for them", false};
    if (auto why = writeAt0(path, rendered))
        return TaggingFailure{"the tag could not be written: " + *why, true};
    // What was written is what is there, and nothing beyond the tag moved.
    TagLib::MPEG::File written(path.c_str(), false);
    TagLib::ID3v2::Tag* id3 = written.isValid() ? written.ID3v2Tag() : nullptr;
    // Any failure found here comes after the write, so writeFailed is true.
    if (unreadable || fs::file_size(path, unreadable) != sizeBefore || id3 == nullptr ||
        !carries(id3, tags))
        return TaggingFailure{"the tag could not be written: it does not read back", true};
    return std::nullopt;
}

std::optional<std::string> writeMp3Tags(const std::string& path, const Mp3Tags& tags)
{
    // Steps run in order: copy, copy the MP3's permissions, tag, flush, then rename. The rename
    // comes last so the MP3 is replaced only by a copy already on the disk.
    StagedCopy staged{fs::path(path)};
    if (staged.path().empty())
        return "no copy could be made beside it: " + staged.problem();
    std::error_code error;
    fs::copy_file(path, staged.path(), fs::copy_options::overwrite_existing, error);
    if (error)
        return "no copy could be made beside it: " + error.message();
    fs::permissions(staged.path(), fs::status(path).permissions(), error);
    if (auto problem = writeTagsInPlace(staged.path(), tags))
        return problem->why;
    if (!flushToDisk(staged.path()))
        return "the tagged copy could not be written: " + systemError(errno);
    fs::rename(staged.path(), path, error);
    if (error)
        return "the tagged copy could not take its place: " + error.message();
    staged.placed();
    return std::nullopt;
}

} // namespace drevolk
