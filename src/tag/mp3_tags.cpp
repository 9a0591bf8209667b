// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/mp3_tags.h"

#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <sys/sendfile.h>
#include <textidentificationframe.h>
#include <unistd.h>
#include <urllinkframe.h>

namespace drevolk {
namespace {

namespace fs = std::filesystem;

std::string systemError(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// A hidden file beside the MP3 that goes away unless it has been put in the MP3's place.
class StagedCopy {
public:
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

void setFrames(TagLib::ID3v2::Tag* id3, const Mp3Tags& tags)
{
    id3->removeFrames("TIT2");
    id3->removeFrames("WOAS");
    // The frame keeps the title's own bytes in the encoding they are in.
    const TagLib::String::Type encoding =
        isUtf8(tags.title) ? TagLib::String::UTF8 : TagLib::String::Latin1;
    auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", encoding);
    title->setText(TagLib::String(tags.title, encoding));
    id3->addFrame(title);
    // An empty frame of its kind, then its address.
    auto* source = new TagLib::ID3v2::UrlLinkFrame(TagLib::ByteVector("WOAS\0\0\0\0\0\0", 10));
    source->setUrl(TagLib::String(tags.source, TagLib::String::Latin1));
    id3->addFrame(source);
}

// Writes the two frames into the file at `path`; nothing when it worked, else why not.
std::optional<std::string> tagFile(const std::string& path, const Mp3Tags& tags)
{
    TagLib::MPEG::File file(path.c_str(), false);
    if (!isMp3(file))
        return NotAnMp3;
    setFrames(file.ID3v2Tag(true), tags);
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        return "the tag could not be written";
    return std::nullopt;
}

// Where the MP3's sound starts: after the ID3v2 tag that opens it, if one does.
std::optional<off_t> soundOffset(int fd)
{
    // An ID3v2 header is ten bytes long.
    char start[10];
    const ssize_t count = ::pread(fd, start, sizeof start, 0);
    if (count < 0)
        return std::nullopt;
    const TagLib::ByteVector opening(start, static_cast<unsigned>(count));
    if (!opening.startsWith(TagLib::ID3v2::Header::fileIdentifier()) ||
        count < static_cast<ssize_t>(sizeof start))
        return 0;
    return static_cast<off_t>(TagLib::ID3v2::Header(opening).completeTagSize());
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies `from` from `offset` to its end onto `to`; the kernel moves the bytes.
bool copyRest(int from, off_t offset, int to)
{
    for (;;) {
        const ssize_t copied = ::sendfile(to, from, &offset, 1 << 30);
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied <= 0)
            return copied == 0;
    }
}

} // namespace

std::optional<TaggedCopyFailure> writeTaggedCopy(const std::string& path, int copyFd,
                                                 const Mp3Tags& tags)
{
    TagLib::MPEG::File file(path.c_str(), false);
    if (!isMp3(file))
        return TaggedCopyFailure{NotAnMp3};
    TagLib::ID3v2::Tag* id3 = file.ID3v2Tag(true);
    setFrames(id3, tags);
    const TagLib::ByteVector tag = id3->render(TagLib::ID3v2::v4);

    const int mp3 = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (mp3 < 0)
        return TaggedCopyFailure{"it could not be read: " + systemError(errno), errno};
    const std::optional<off_t> offset = soundOffset(mp3);
    const bool copied =
        offset && writeAll(copyFd, tag.data(), tag.size()) && copyRest(mp3, *offset, copyFd);
    const int error = errno;
    ::close(mp3);
    if (!copied)
        return TaggedCopyFailure{"the tagged copy could not be written: " + systemError(error),
                                 error};
    return std::nullopt;
}

std::optional<std::string> writeMp3Tags(const std::string& path, const Mp3Tags& tags)
{
    StagedCopy staged{fs::path(path)};
    if (staged.path().empty())
        return "no copy could be made beside it: " + staged.problem();
    std::error_code error;
    fs::copy_file(path, staged.path(), fs::copy_options::overwrite_existing, error);
    if (error)
        return "no copy could be made beside it: " + error.message();
    fs::permissions(staged.path(), fs::status(path).permissions(), error);
    if (auto problem = tagFile(staged.path(), tags))
        return problem;
    if (!flushToDisk(staged.path()))
        return "the tagged copy could not be written: " + systemError(errno);
    fs::rename(staged.path(), path, error);
    if (error)
        return "the tagged copy could not take its place: " + error.message();
    staged.placed();
    return std::nullopt;
}

} // namespace drevolk
