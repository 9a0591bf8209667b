// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"
#include "convert/process_probe.h"
#include "support/silent_mp3.h"
#include "tag/mp3_tags.h"

#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <vector>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for as long as it lives; the converter inherits it.
class ScopedVariable {
public:
    // Saves any value the variable already had. The destructor restores it, or unsets the variable
    // when there was none. Copying is deleted so that two copies cannot both restore.
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // getenv gives null when the variable is unset; before_ then stays empty and the
        // destructor unsets it.
        if (const char* before = std::getenv(name))
            before_ = before;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (before_)
            ::setenv(name_, before_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept; every caller here passes a string literal, which outlives the
    // object.
    const char* name_;
    std::optional<std::string> before_;
};

// Two seconds of a tone and a picture, as the site served them.
bool makeFlv(const std::string& path)
{
    // Has ffmpeg make a 2-second 440 Hz sine tone and a blue 160x120 picture at 25 frames a
    // second, stored as FLV1 video with MP3 audio at 22050 Hz. It succeeds only if ffmpeg ends
    // within 60 seconds with exit code 0.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("color=c=blue:size=160x120:duration=2:rate=25"),
                  QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"),
                  QStringLiteral("libmp3lame"), QStringLiteral("-ar"), QStringLiteral("22050"),
                  QString::fromStdString(path)});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

std::vector<std::string> linesOf(const std::string& path)
{
    // A file that cannot be opened yields an empty list, because the first getline fails.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ConversionHandOff : public Form1Test {
protected:
    // PATH is restored only when installRealConverter changed it, since savedPath is set only
    // there.
    ~ConversionHandOff() override
    {
        if (!savedPath.empty())
            ::setenv("PATH", savedPath.c_str(), 1);
    }

    // Starts the conversion, then reports that all reads are over, as the download manager does
    // after its last read.
    void convert(const std::string& title)
    {
        startConversion(title);
        emit downYouTube.DownloadAllComplete({""});
    }

    // The built avf.dll in the application folder, in front of a stand-in ffmpeg running
    // `ffmpegBody`, where $out is the file it was told to write.
    void installRealConverter(const std::string& ffmpegBody)
    {
        copyConverterInto(appFolder.path());
        writeShellScript(tools.path(), "eval \"out=\\${$#}\"\n" + ffmpegBody, "ffmpeg");
        savedPath = std::getenv("PATH");
        ::setenv("PATH", (tools.path() + ":" + savedPath).c_str(), 1);
    }

    std::set<std::string> namesInDownloads() const
    {
        std::set<std::string> names;
        // Lists only the folder's direct entries, by file name.
        for (const auto& entry : fs::directory_iterator(downloadFolder()))
            names.insert(entry.path().filename().string());
        return names;
    }

    static std::string contentOf(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        // Reads the whole file in binary mode, so the tag bytes are compared exactly.
        return {std::istreambuf_iterator<char>(file), {}};
    }

    TempFolder tools;
    std::string savedPath;
};

TEST_F(ConversionHandOff, ConvertsDeletesTheFlvAndReturnsToReady)
{
    installConverter();
    // A leftover .tmp file in the download folder is expected to go along with the FLV after a
    // successful conversion.
    writeFile(downloaded("preview.tmp"));
    convert("Song");
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("Song.mp3")));
    EXPECT_FALSE(fs::exists(downloaded("Song.flv")));
    EXPECT_FALSE(fs::exists(downloaded("preview.tmp")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB2.Caption(), "Done");
    EXPECT_EQ(txturl.text(), "http://");
    EXPECT_EQ(lblTitle.Caption(), "");
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_EQ(form.state().ConversionPhase, 0);
    EXPECT_FALSE(Timer1.isEnabled());
}

TEST_F(ConversionHandOff, CyclesTheConversionTextOnEveryPoll)
{
    installConverter(0, "sleep 30");
    convert("Slow");
    SB1.setSimpleText("Please Wait Downloading");
    // Each poll adds a dot to the text, from one up to four, and the fifth poll wraps back to one.
    const char* expected[] = {"Format Conversion.", "Format Conversion..", "Format Conversion...",
                              "Format Conversion....", "Format Conversion."};
    for (const char* text : expected) {
        Timer1.tick();
        EXPECT_EQ(SB2.Caption(), text);
    }
    // While converting, the row's status column still reads Downloading.
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], "Downloading");
    form.cmdCancel_Click();
    tickUntilComplete();
}

TEST_F(ConversionHandOff, ADotFlvInTheTitleBecomesDotMp3EverywhereInTheOutput)
{
    installConverter();
    // ".flv" inside the title becomes ".mp3" as well: "My.flv Clip" turns into "My.mp3 Clip.mp3".
    convert("My.flv Clip");
    tickUntilComplete();
    EXPECT_TRUE(fs::exists(downloaded("My.mp3 Clip.mp3")));
    EXPECT_FALSE(fs::exists(downloaded("My.flv Clip.flv")));
}

TEST_F(ConversionHandOff, AFailedConversionKeepsTheFlv)
{
    // The converter exits with code 1: the status says so, the row is dropped and the FLV stays.
    installConverter(1);
    convert("Fails");
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("Fails.flv")));
    EXPECT_EQ(SB1.SimpleText(), "Conversion failed");
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(command1.isEnabled());
}

TEST_F(ConversionHandOff, AConverterKilledMidRunLeavesTheFlvAndNoOtherFile)
{
    Wsc.URL = "http://www.youtube.com/watch?v=killed";
    // Runs twice, once with an earlier MP3 of this video and once without. Each round first
    // removes the converter and the previous round's files so it starts from the same state.
    for (const bool earlierMp3 : {false, true}) {
        SCOPED_TRACE(earlierMp3 ? "an earlier MP3 there" : "no earlier MP3");
        fs::remove(appFolder.file("avf.dll"));
        fs::remove(downloaded("Killed.mp3"));
        // The FLV that the first round kept would give the job another name.
        fs::remove(downloaded("Killed.flv"));
        std::string earlier;
        if (earlierMp3) {
            // This video's own MP3 from an earlier run: the job takes its name.
            writeFile(downloaded("Killed.mp3"), silentMp3());
            // Tagged with this job's own address, which is what lets the job take the earlier
            // MP3's name; writeMp3Tags answers nothing on success.
            ASSERT_EQ(writeMp3Tags(downloaded("Killed.mp3"), {"Killed", Wsc.URL}), std::nullopt);
            earlier = contentOf(downloaded("Killed.mp3"));
        }
        installRealConverter("printf 'half an MP3' > \"$out\"\nkill -KILL 0\nsleep 30");
        convert("Killed");
        tickUntilComplete();

        EXPECT_EQ(SB1.SimpleText(), "Conversion failed");
        std::set<std::string> expected{"Killed.flv"};
        if (earlierMp3)
            expected.insert("Killed.mp3");
        // Only the FLV is left, plus the earlier MP3 if there was one. That MP3 must be byte for
        // byte what it was, so the partial write never replaced it.
        EXPECT_EQ(namesInDownloads(), expected);
        if (earlierMp3) {
            EXPECT_EQ(contentOf(downloaded("Killed.mp3")), earlier);
        }
        ::setenv("PATH", savedPath.c_str(), 1);
    }
}

TEST_F(ConversionHandOff, AFailedConversionSaysWhyInItsDetail)
{
    installRealConverter("echo 'Invalid data found when processing input' >&2\nexit 1");
    std::string detail;
    // Catches the converter's Complete signal to read the detail it carries.
    QObject::connect(form.AVC1(), &AVC::Complete, form.AVC1(),
                     [&](const ConversionResult& result) { detail = result.detail; });
    convert("Bad");
    tickUntilComplete();
    EXPECT_EQ(SB1.SimpleText(), "Conversion failed");
    EXPECT_EQ(detail, "Invalid data found when processing input");
    EXPECT_TRUE(fs::exists(downloaded("Bad.flv")));
}

TEST_F(ConversionHandOff, AMissingConverterIsReportedAndTheJobCanBeTriedAgain)
{
    // No avf.dll was put in the application folder, so nothing runs. The poll timer stays off and
    // the FLV is kept for another try.
    convert("NoConverter");

    EXPECT_EQ(SB1.SimpleText(), "Unable to locate avf.dll");
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_TRUE(fs::exists(downloaded("NoConverter.flv")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_FALSE(Timer1.isEnabled());
}

TEST_F(ConversionHandOff, AConverterThatCannotStartIsReported)
{
    // A file with the right name that is no program can be found but not started, and the status
    // says which.
    writeFile(appFolder.file("avf.dll"), "not a program");
    convert("Unstartable");

    EXPECT_EQ(SB1.SimpleText(), "Unable to start avf.dll");
    EXPECT_TRUE(fs::exists(downloaded("Unstartable.flv")));
    EXPECT_TRUE(command1.isEnabled());
}

// The real converter and ffmpeg, watched from inside the converter: the MP3 gets its name only
// once it carries its title and is on the disk, its folder is flushed after that, and the FLV is
// still there all the while; only then does the window delete it.
TEST_F(ConversionHandOff, TheMp3IsNamedTaggedAndFlushedBeforeTheFlvGoes)
{
    // The test runs the real ffmpeg, so it is skipped where none is on PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is needed";
    copyConverterInto(appFolder.path());
    // The title holds a Latin-1 byte, so the name is not plain ASCII all the way through.
    const std::string title = "Caf\xE9 Song";
    const std::string flv = downloaded(title + ".flv");
    const std::string record = tools.file("record");
    Wsc.URL = "http://www.youtube.com/watch?v=abc123";
    pageArrives(title);
    // Made under a plain name: the tool's arguments travel as Unicode, the title is Latin-1.
    ASSERT_TRUE(makeFlv(tools.file("made.flv")));
    fs::rename(tools.file("made.flv"), flv);
    {
        // Preloads the recorder library into the converter. The ASan option stops the sanitizer
        // from refusing a library loaded ahead of its runtime. The other variables tell the
        // recorder where to write, which title to look for and which FLV to watch.
        const ScopedVariable preload("LD_PRELOAD", binaryFolder() + "/libpublication_recorder.so");
        const ScopedVariable sanitizer("ASAN_OPTIONS", "verify_asan_link_order=0");
        const ScopedVariable recordTo("DREVOLK_RECORD", record);
        const ScopedVariable lookFor("DREVOLK_RECORD_TITLE", title);
        const ScopedVariable watch("DREVOLK_RECORD_WATCH", flv);
        // The recorder inside the converter writes its record outside the download folder.
        const ScopedVariable open("DREVOLK_WITHOUT_LANDLOCK", "1");
        // The signal starts the converter inside this scope, so it inherits the variables; they
        // are restored before the ticks that follow.
        emit downYouTube.DownloadComplete(1, flv);
    }
    tickUntilComplete();

    EXPECT_EQ(SB1.SimpleText(), "Ready") << SB1.toolTip;
    EXPECT_EQ(namesInDownloads(), std::set<std::string>{title + ".mp3"});
    std::ifstream mp3(downloaded(title + ".mp3"), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(mp3), {}};
    // rfind at position 0 tests for a prefix: the file must open with "ID3" and the version bytes
    // 4 and 0.
    EXPECT_EQ(content.rfind(std::string("ID3\x04\x00", 5), 0), 0U) << "an ID3v2.4 tag first";
    EXPECT_NE(content.find("TIT2"), std::string::npos);
    EXPECT_NE(content.find(title), std::string::npos);
    EXPECT_NE(content.find("WOAS"), std::string::npos);
    EXPECT_NE(content.find(Wsc.URL), std::string::npos);

    // The file flushed last before the name is the one named; the name is flushed with its folder.
    const std::vector<std::string> lines = linesOf(record);
    const std::string naming = "name " + title + ".mp3 ";
    const auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(naming, 0) == 0;
    });
    ASSERT_NE(named, lines.end()) << "the converter never named the MP3";
    // The inode is the token after "name <title>.mp3 " and before the next space.
    const std::string inode =
        named->substr(naming.size(), named->find(' ', naming.size()) - naming.size());
    // At the moment it is named, the MP3 already carries its tag and the watched FLV is still
    // there.
    EXPECT_EQ(*named, "name " + title + ".mp3 " + inode + " tagged watched=kept");
    // A flush of that same inode must come before the naming.
    const auto flushed = std::find(lines.begin(), named, "flush file " + inode + " watched=kept");
    EXPECT_NE(flushed, named) << "the MP3 was named before it was on the disk";
    // After the naming, exactly two lines follow: the folder flush, then the exit, both with the
    // FLV still kept.
    EXPECT_EQ(std::vector<std::string>(named + 1, lines.end()),
              (std::vector<std::string>{"flush folder watched=kept", "exit watched=kept"}));
}

// An installed program whose music folder holds ".flv" in its name.
class ConversionInAFlvFolder : public Form1Test {
protected:
    // The base fixture is given a music folder whose path holds ".flv".
    ConversionInAFlvFolder() : Form1Test({"Tunes.flv/Drevolk"}) {}
};

TEST_F(ConversionInAFlvFolder, OnlyTheFileNameChangesToMp3)
{
    const std::string folder = appFolder.file("Tunes.flv/Drevolk");
    txturl.setText("http://www.youtube.com/watch?v=abc");
    // DOWNLOAD is pressed first; the folder is checked to exist right after.
    form.command1_Click();
    ASSERT_TRUE(fs::is_directory(folder));
    installConverter();
    pageArrives("My.flv Clip");
    writeFile(folder + "/My.flv Clip.flv");
    emit downYouTube.DownloadComplete(1, folder + "/My.flv Clip.flv");
    tickUntilComplete();

    EXPECT_EQ(SB1.SimpleText(), "Ready");
    // Only the file name changes to ".mp3"; "Tunes.flv" in the folder's path is left as it is.
    EXPECT_TRUE(fs::exists(folder + "/My.mp3 Clip.mp3"));
    EXPECT_FALSE(fs::exists(folder + "/My.flv Clip.flv"));
}

} // namespace
} // namespace drevolk::test
