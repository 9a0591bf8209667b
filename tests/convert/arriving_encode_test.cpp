// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"
#include "convert/counting_launcher.h"
#include "convert/process_probe.h"
#include "support/manual_timer.h"
#include "support/temp_folder.h"
#include "tag/source_tag.h"
#include "tag/tag_environment.h"

#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

// The converter started while its source arrives, with the real avf.dll and ffmpeg.
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// Lists the names of the entries directly inside folder, without recursing.
std::set<std::string> filesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Each test builds a real FLV source with ffmpeg and runs the copied converter through an AVC
// engine. The engine's timer is ticked by hand, and its launcher counts fed starts and plain
// starts.
class ArrivingEncode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ffmpeg makes the source, so without it on the path the test is skipped.
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            GTEST_SKIP() << "ffmpeg is needed";
        fs::create_directories(downloads);
        // The engine's application folder is this temporary folder, so the converter copied here
        // is the one it starts.
        copyConverterInto(folder.path());
        // Makes four seconds of a 440 Hz tone over a 64x48 picture at 10 frames a second, with
        // flv1 video and MP3 audio.
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-nostdin"), QStringLiteral("-v"),
                           QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                           QStringLiteral("color=size=64x48:rate=10:duration=4"),
                           QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"),
                           QStringLiteral("libmp3lame"), QString::fromStdString(flv)});
        ASSERT_TRUE(fs::exists(flv));
        // outcome is filled in by Complete, and runUntilComplete polls it.
        QObject::connect(&engine, &AVC::Complete, &engine,
                         [this](const ConversionResult& result) { outcome = result; });
    }
    void TearDown() override
    {
        // source is -1 unless a test left a descriptor open.
        if (source >= 0)
            ::close(source);
    }

    // Called once before the arriving encode and again before ConvertMedia. Whether the two calls
    // match decides whether the held output is adopted.
    void setMp3Settings(const std::string& dest, const std::string& title = "Song")
    {
        engine.setForceFormat("mp3");
        engine.setAudioCodec("mp3");
        engine.setAudioChannels("2");
        engine.setAudioBitrate("160");
        engine.setAudioSamples("44100");
        engine.setSourceFile(flv);
        engine.setDestFile(dest);
        engine.setConverterEnvironment(tagEnvironment({title, page}));
    }
    // Starts the encode and feeds it `content` in pieces, as a download would.
    void encodeArriving(const std::string& content)
    {
        // The bytes go to a staged copy and are read through a descriptor on it. A test can then
        // feed damaged or partial content while the settings still name the real FLV.
        const std::string staged = folder.file("staged");
        std::ofstream(staged, std::ios::binary) << content;
        source = ::open(staged.c_str(), O_RDONLY | O_CLOEXEC);
        setMp3Settings(mp3);
        ASSERT_TRUE(engine.EncodeArriving(true, source));
        const auto size = static_cast<std::int64_t>(content.size());
        // Progress is reported in 8192-byte steps, the last one clamped to the size: 20000 bytes
        // would report 8192, 16384 and 20000.
        for (std::int64_t arrived = 0; arrived < size;) {
            arrived = std::min(size, arrived + 8192);
            engine.InputArrived(arrived);
        }
        // Called after the last step, to mark the input as complete.
        engine.InputWhole();
    }
    std::string flvBytes() const
    {
        std::ifstream file(flv, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }
    // avf.dll holds what it made and waits to be told what to do with it.
    static bool encodeDone()
    {
        const auto converters = descendantsNamed("avf.dll");
        // Exactly one converter process must be running below this program.
        if (converters.size() != 1)
            return false;
        std::ifstream wchan("/proc/" + std::to_string(converters[0]) + "/wchan");
        std::string waitingIn;
        wchan >> waitingIn;
        // A wait channel of sigtimedwait means the converter is blocked waiting for a signal while
        // holding what it made.
        return waitingIn.find("sigtimedwait") != std::string::npos;
    }
    bool runUntilComplete()
    {
        // The engine supervises its run on ticks, so every poll ticks the timer once.
        return waitUntil([this] {
            timer.tick();
            return outcome.has_value();
        });
    }

    TempFolder folder;
    const std::string downloads = folder.file("Downloaded Files");
    const std::string flv = downloads + "/Song.flv";
    const std::string mp3 = downloads + "/Song.mp3";
    const std::string page = "http://www.youtube.com/watch?v=abc123";
    ManualTimer timer;
    CountingLauncher launcher;
    // timer and launcher are declared before engine, so they exist when the engine is built.
    AVC engine{timer, folder.path(), launcher};
    std::optional<ConversionResult> outcome;
    int source = -1;
};

TEST_F(ArrivingEncode, TheSameWordsAdoptTheHeldOutputAndPublishItAtOnce)
{
    encodeArriving(flvBytes());
    ASSERT_TRUE(waitUntil(encodeDone));
    // Only the held converter is running, and the download folder still holds only the source.
    EXPECT_EQ(descendantNames(), std::multiset<std::string>{"avf.dll"});
    EXPECT_EQ(filesIn(downloads), std::set<std::string>{"Song.flv"})
        << "the MP3 was published before it was asked for";

    setMp3Settings(mp3);
    engine.ConvertMedia(true);
    ASSERT_TRUE(runUntilComplete());
    EXPECT_TRUE(outcome->succeeded) << outcome->detail;
    // One fed start and no plain start show that the finished conversion came from the held
    // process.
    EXPECT_EQ(launcher.fedStarts, 1);
    EXPECT_EQ(launcher.plainStarts, 0);
    EXPECT_EQ(filesIn(downloads), (std::set<std::string>{"Song.flv", "Song.mp3"}));
    // The published MP3 carries the page as its source tag, which came from the converter
    // environment.
    EXPECT_EQ(readSourceTag(mp3), page) << "the held MP3 was published untagged";
    EXPECT_TRUE(descendantNames().empty());
}

TEST_F(ArrivingEncode, OtherWordsOrADamagedSourceFallBackToTheOrdinaryRun)
{
    // Each case differs from the held encode in one way: damaged bytes, a different output, or a
    // different title.
    const struct {
        const char* name;
        bool damaged;
        std::string dest;
        std::string title;
    } cases[] = {
        {"damaged source", true, "/Song.mp3", "Song"},
        {"another output", false, "/Other.mp3", "Song"},
        {"other tags", false, "/Song.mp3", "Another Song"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Counters and outcome are reset, so each case counts only its own starts.
        launcher.plainStarts = launcher.fedStarts = 0;
        outcome.reset();
        std::string content = flvBytes();
        if (each.damaged)
            content.replace(0, content.size() / 2, std::string(content.size() / 2, '\x5a'));
        encodeArriving(content);
        if (each.damaged) {
            // Waiting until the engine has dropped the failed converter keeps the later
            // ConvertMedia from racing that converter's end.
            ASSERT_TRUE(waitUntil([this] { return !engine.encodingArriving(); }))
                << "a converter that failed on its own was kept";
        }
        setMp3Settings(downloads + each.dest, each.title);
        engine.ConvertMedia(true);
        ASSERT_TRUE(runUntilComplete());
        EXPECT_TRUE(outcome->succeeded) << outcome->detail;
        // Each case must fall back to exactly one plain start, and the output must still be
        // tagged.
        EXPECT_EQ(launcher.plainStarts, 1);
        EXPECT_EQ(readSourceTag(downloads + each.dest), page);
        // All converters end and the output is removed before the next case, so no case sees
        // another case's file.
        ASSERT_TRUE(waitUntil([] { return descendantNames().empty(); }));
        fs::remove(downloads + each.dest);
        ::close(std::exchange(source, -1));
    }
}

TEST_F(ArrivingEncode, ADroppedEncodeLeavesNoFileAndNoProcess)
{
    const std::string content = flvBytes();
    // The encode is dropped once halfway through the input and once after the whole source, with
    // the output held.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "after the whole source" : "halfway");
        encodeArriving(whole ? content : content.substr(0, content.size() / 2));
        if (whole) {
            // Only the whole source lets the converter finish and hold its output.
            ASSERT_TRUE(waitUntil(encodeDone));
        }
        engine.DropArrivingEncode();
        EXPECT_FALSE(engine.encodingArriving());
        ASSERT_TRUE(waitUntil([] { return descendantNames().empty(); }));
        // Dropping leaves only the source: no partial or held MP3 is published.
        EXPECT_EQ(filesIn(downloads), std::set<std::string>{"Song.flv"});
        ::close(std::exchange(source, -1));
    }
}

} // namespace
} // namespace drevolk::test
