// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/temp_folder.h"
#include "tag/mp3_tags.h"

#include <QProcess>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <textidentificationframe.h>
#include <unistd.h>
#include <urllinkframe.h>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class Mp3Tagging : public ::testing::Test {
protected:
    // One second of a tone, as the converter makes it.
    static void SetUpTestSuite()
    {
        source_ = new TempFolder;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                      QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("160k"),
                      QString::fromStdString(source_->file("made.mp3"))});
        ffmpeg.waitForFinished(60000);
    }
    static void TearDownTestSuite()
    {
        delete source_;
        source_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(source_->file("made.mp3")));
        fs::copy_file(source_->file("made.mp3"), mp3);
    }

    TempFolder folder;
    const std::string mp3 = folder.file("Song.mp3");
    static TempFolder* source_;
};

TempFolder* Mp3Tagging::source_ = nullptr;

TEST_F(Mp3Tagging, TheTitleAndTheSourceAreReadBackFromAnId3v24Tag)
{
    const struct {
        const char* name;
        std::string title;
        TagLib::String::Type encoding;
        TagLib::String expected;
    } cases[] = {
        {"UTF-8", "Bl\xC3\xA5 S\xC3\xB8ng \xE2\x99\xAA", TagLib::String::UTF8,
         TagLib::String("Bl\xC3\xA5 S\xC3\xB8ng \xE2\x99\xAA", TagLib::String::UTF8)},
        {"Latin-1", "Caf\xE9 Song", TagLib::String::Latin1,
         TagLib::String("Caf\xC3\xA9 Song", TagLib::String::UTF8)},
    };
    const std::string address = "http://www.youtube.com/watch?v=abc123";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second tagging replaces the first one's frames.
        ASSERT_EQ(writeMp3Tags(mp3, {"an earlier title", "http://earlier"}), std::nullopt);
        ASSERT_EQ(writeMp3Tags(mp3, {c.title, address}), std::nullopt);

        TagLib::MPEG::File file(mp3.c_str());
        ASSERT_TRUE(file.isValid());
        EXPECT_GT(file.audioProperties()->lengthInMilliseconds(), 900);
        ASSERT_TRUE(file.hasID3v2Tag());
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
        EXPECT_EQ(tag->header()->majorVersion(), 4U);
        const auto titles = tag->frameListMap()["TIT2"];
        ASSERT_EQ(titles.size(), 1U);
        const auto* title = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(titles.front());
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->textEncoding(), c.encoding);
        EXPECT_EQ(title->toString(), c.expected) << title->toString().to8Bit(true);
        const auto sources = tag->frameListMap()["WOAS"];
        ASSERT_EQ(sources.size(), 1U);
        const auto* source = dynamic_cast<TagLib::ID3v2::UrlLinkFrame*>(sources.front());
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->url(), TagLib::String(address));
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Song.mp3"});
    }
}

TEST_F(Mp3Tagging, AFailureLeavesTheFileAsItWasAndNothingBeside)
{
    std::ofstream(folder.file("Not audio.mp3"), std::ios::binary) << "converted";
    const auto notAudio = writeMp3Tags(folder.file("Not audio.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(notAudio.has_value());
    EXPECT_EQ(*notAudio, "it could not be read as an MP3");
    EXPECT_EQ(contentOf(folder.file("Not audio.mp3")), "converted");

    const auto missing = writeMp3Tags(folder.file("Gone.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->rfind("no copy could be made beside it: ", 0), 0U) << *missing;

    const auto noFolder = writeMp3Tags(folder.file("none/Song.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(*noFolder, "no copy could be made beside it: No such file or directory");

    std::vector<std::string> names = namesIn(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Not audio.mp3", "Song.mp3"}));
}

// The converter's way: the MP3 is only read, and its copy carries the tag in front of the same
// sound.
TEST_F(Mp3Tagging, ATaggedCopyCarriesTheTagInFrontOfTheSameSound)
{
    ASSERT_EQ(writeMp3Tags(mp3, {"an earlier title", "http://earlier"}), std::nullopt);
    const std::string before = contentOf(mp3);
    const std::string copy = folder.file("copy.mp3");
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeTaggedCopy(mp3, fd, {"Title", "http://a"}), std::nullopt);
    ::close(fd);

    EXPECT_EQ(contentOf(mp3), before) << "the MP3 itself is only read";
    TagLib::MPEG::File file(copy.c_str());
    ASSERT_TRUE(file.hasID3v2Tag());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    EXPECT_EQ(tag->title(), TagLib::String("Title"));
    const auto sources = tag->frameListMap()["WOAS"];
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(sources.front()->toString(), TagLib::String("http://a"));
    const auto soundOf = [](const std::string& content) {
        const TagLib::ID3v2::Header header(TagLib::ByteVector(content.data(), 10));
        return content.substr(header.completeTagSize());
    };
    EXPECT_EQ(soundOf(contentOf(copy)), soundOf(before));
}

TEST_F(Mp3Tagging, ATaggedCopySaysWhetherTheMp3OrTheDiskFailed)
{
    std::ofstream(folder.file("Not audio.mp3"), std::ios::binary) << "converted";
    const int copy = ::open(folder.path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(copy, 0);
    const auto notAudio = writeTaggedCopy(folder.file("Not audio.mp3"), copy, {"T", "http://a"});
    ::close(copy);
    ASSERT_TRUE(notAudio.has_value());
    EXPECT_EQ(notAudio->why, "it could not be read as an MP3");
    EXPECT_EQ(notAudio->error, 0) << "the MP3 stays as it is, untagged";

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const auto diskFull = writeTaggedCopy(mp3, full, {"T", "http://a"});
    ::close(full);
    ASSERT_TRUE(diskFull.has_value());
    EXPECT_EQ(diskFull->error, ENOSPC);
    EXPECT_EQ(diskFull->why, "the tagged copy could not be written: No space left on device");
}

} // namespace
} // namespace drevolk::test
