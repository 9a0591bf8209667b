// SPDX-License-Identifier: GPL-3.0-or-later
#include "tag/mp3_tags.h"

#include "common/text.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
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

} // namespace

std::optional<TaggingFailure> writeTagsInPlace(const std::string& path, const Mp3Tags& tags)
{
    TagLib::MPEG::File file(path.c_str(), false);
    if (!isMp3(file))
        return TaggingFailure{NotAnMp3, false};
    if (file.readOnly())
        return TaggingFailure{"it could not be opened for writing", false};
    setFrames(file.ID3v2Tag(true), tags);
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        return TaggingFailure{"the tag could not be written", true};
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
