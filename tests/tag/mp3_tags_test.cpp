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

// The whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names come in whatever order the directory listing yields. Callers compare against a single
// name or sort first.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// The suite encodes one tone once. Each test then copies it into its own fresh folder as Song.mp3,
// so a test's tagging never reaches another test.
class Mp3Tagging : public ::testing::Test {
protected:
    // One second of a tone, as the converter makes it.
    static void SetUpTestSuite()
    {
        // This is a heap pointer so the folder lives across every test of the suite, until
        // TearDownTestSuite deletes it.
        source_ = new TempFolder;
        // The result is not checked here. SetUp's existence check makes each test fail instead
        // when ffmpeg could not make the tone.
        makeTone(source_->file("made.mp3"), 1);
    }
    // A tone of `seconds`, and extra options for ffmpeg's output.
    static bool makeTone(const std::string& path, int seconds, const QStringList& options = {})
    {
        QProcess ffmpeg;
        // A 440 Hz sine from lavfi, encoded with LAME at 160 kbit/s. Extra options go after the
        // codec settings and before the output path, so they apply to the output.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                 QStringLiteral("-nostdin"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                                 QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                 QStringLiteral("-b:a"), QStringLiteral("160k")} +
                         options + QStringList{QString::fromStdString(path)});
        // Gives false on a 60-second timeout, on a failure to start, or on a nonzero exit.
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }
    static void TearDownTestSuite()
    {
        delete source_;
        source_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(source_->file("made.mp3")));
        // copy_file without options would throw on an existing target. The per-test folder is
        // fresh, so Song.mp3 is never there yet.
        fs::copy_file(source_->file("made.mp3"), mp3);
    }

    TempFolder folder;
    const std::string mp3 = folder.file("Song.mp3");
    static TempFolder* source_;
};

TempFolder* Mp3Tagging::source_ = nullptr;

TEST_F(Mp3Tagging, TheTitleAndTheSourceAreReadBackFromAnId3v24Tag)
{
    // The Latin-1 title must come back in a Latin-1 frame, with é read as its UTF-8 form. The
    // UTF-8 title, with a character outside Latin-1, must keep a UTF-8 frame.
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
        // More than 900 ms of the one-second tone shows the audio survived the rewrite.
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
        // Only the song is left: no working copy stays beside it.
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Song.mp3"});
    }
}

TEST_F(Mp3Tagging, AFailureLeavesTheFileAsItWasAndNothingBeside)
{
    // A file with an .mp3 name whose content is the word "converted".
    std::ofstream(folder.file("Not audio.mp3"), std::ios::binary) << "converted";
    const auto notAudio = writeMp3Tags(folder.file("Not audio.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(notAudio.has_value());
    EXPECT_EQ(*notAudio, "it could not be read as an MP3");
    EXPECT_EQ(contentOf(folder.file("Not audio.mp3")), "converted");

    const auto missing = writeMp3Tags(folder.file("Gone.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(missing.has_value());
    // Only the start of the message is fixed. The rest comes from the system's error text.
    EXPECT_EQ(missing->rfind("no copy could be made beside it: ", 0), 0U) << *missing;

    const auto noFolder = writeMp3Tags(folder.file("none/Song.mp3"), {"Title", "http://a"});
    ASSERT_TRUE(noFolder.has_value());
    EXPECT_EQ(*noFolder, "no copy could be made beside it: No such file or directory");

    // Sorted because directory order is not fixed. Neither failure may leave a file behind.
    std::vector<std::string> names = namesIn(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Not audio.mp3", "Song.mp3"}));
}

// The converter's way: ffmpeg leaves room in its own tag, and only the tag is written.
TEST_F(Mp3Tagging, InPlaceOnlyTheTagIsWrittenWhenItFitsTheRoomLeft)
{
    const std::string roomy = folder.file("Roomy.mp3");
    // Thirty seconds with 4096 bytes of padding in ffmpeg's tag, so the new frames fit in the room
    // already there.
    ASSERT_TRUE(
        makeTone(roomy, 30, {QStringLiteral("-metadata_header_padding"), QStringLiteral("4096")}));
    const std::string before = contentOf(roomy);
    // The first 10 bytes hold the ID3v2 header that tagSize reads.
    ASSERT_GT(before.size(), 10U);

    EXPECT_EQ(writeTagsInPlace(roomy, {"Title", "http://a"}), std::nullopt);

    const std::string after = contentOf(roomy);
    const auto tagSize = [](const std::string& content) {
        // The size covers the header, the frames and the padding, so the bytes from there on are
        // the audio.
        return TagLib::ID3v2::Header(TagLib::ByteVector(content.data(), 10)).completeTagSize();
    };
    EXPECT_EQ(tagSize(after), tagSize(before)) << "the tag took the room left for it";
    // The audio after the tag is compared byte for byte with the audio before it.
    EXPECT_EQ(after.substr(tagSize(after)), before.substr(tagSize(before)))
        << "the sound is untouched";
    TagLib::MPEG::File file(roomy.c_str());
    ASSERT_TRUE(file.hasID3v2Tag());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    EXPECT_EQ(tag->title(), TagLib::String("Title"));
    const auto sources = tag->frameListMap()["WOAS"];
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(sources.front()->toString(), TagLib::String("http://a"));
    // TSSE is a frame ffmpeg writes itself. Its presence shows the existing tag was updated, not
    // replaced.
    EXPECT_FALSE(tag->frameListMap()["TSSE"].isEmpty()) << "ffmpeg's own frames stay";
}

TEST_F(Mp3Tagging, InPlaceAFileThatIsNoMp3IsLeftAsItWas)
{
    std::ofstream(folder.file("Not audio.mp3"), std::ios::binary) << "converted";
    const auto notAudio = writeTagsInPlace(folder.file("Not audio.mp3"), {"T", "http://a"});
    ASSERT_TRUE(notAudio.has_value());
    // writeTagsInPlace reports a reason together with a writeFailed flag, where writeMp3Tags
    // reports only a message.
    EXPECT_EQ(notAudio->why, "it could not be read as an MP3");
    // A false writeFailed, with the content unchanged, shows the failure came before any write.
    EXPECT_FALSE(notAudio->writeFailed) << "the MP3 stays as it is, untagged";
    EXPECT_EQ(contentOf(folder.file("Not audio.mp3")), "converted");
}

} // namespace
} // namespace drevolk::test
