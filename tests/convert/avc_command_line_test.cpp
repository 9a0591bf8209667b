// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"
#include "convert/process_probe.h"
#include "convert/scripted_launcher.h"
#include "support/manual_timer.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {

namespace {

using Words = std::vector<std::string>;

// An engine whose converter file exists but never runs: what it would start is recorded.
class CommandLineTest : public ::testing::Test {
protected:
    // Each call builds a fresh engine over a new application folder holding an empty converter
    // file, so a row starts with no settings. The previous engine is destroyed when the pointer is
    // replaced.
    void makeEngine(const std::string& appFolderName)
    {
        appFolder = folder.file(appFolderName);
        std::filesystem::create_directories(appFolder);
        touchFile(converterPath());
        engine = std::make_unique<AVC>(timer, appFolder, launcher);
        // Every ErrorEvent message is kept in errors, in the order it arrived.
        QObject::connect(engine.get(), &AVC::ErrorEvent, engine.get(),
                         [this](const std::string& message) { errors.push_back(message); });
    }
    std::string converterPath() const { return appFolder + "/avf.dll"; }
    // Both paths contain a blank, so the command text shows them quoted.
    std::string source() const { return folder.file("Downloaded Files/My Song.flv"); }
    std::string dest() const { return folder.file("Downloaded Files/My Song.mp3"); }
    void setPaths()
    {
        engine->setSourceFile(source());
        engine->setDestFile(dest());
    }

    TempFolder folder;
    std::string appFolder;
    ManualTimer timer;
    ScriptedLauncher launcher;
    std::unique_ptr<AVC> engine;
    std::vector<std::string> errors;
};

// One table row: set applies the settings, and overWrite is passed to ConvertMedia. optionText and
// optionWords give the expected options, first as text and then as separate words.
struct CommandRow {
    const char* name;
    const char* appFolderName;
    std::function<void(AVC&)> set;
    bool overWrite;
    // What stands between the quoted input with its blank and the quoted output.
    std::string optionText;
    Words optionWords;
};

void setWorkedExample(AVC& engine)
{
    engine.setForceFormat("mp3");
    engine.setAudioCodec("mp3");
    engine.setAudioChannels("2");
    engine.setAudioBitrate("160");
    engine.setAudioSamples("44100");
}

// The same twenty settings are made in two orders. Both rows expect the same output, so the order
// of the options comes from the engine, not from the calls.
void setAllInInterfaceOrder(AVC& engine)
{
    engine.setRateControlBuffer("224");
    engine.setVideoBitrateTolerance("100");
    engine.setTargetFormat("pal-vcd");
    engine.setGroupOfPictureSize("12");
    engine.setVideoQuantiserScale("3");
    engine.setMaxVideoBitrate("800");
    engine.setDeInterlace(true);
    engine.setSameQuality(true);
    engine.setVideoSize("320x240");
    engine.setVideoBitrate("500");
    engine.setVideoFrameRate("25");
    engine.setVideoCodec("flv");
    engine.setVideoFourCCTag("FLV1");
    engine.setVideoAspectRatio("4:3");
    engine.setForceFormat("avi");
    engine.setAudioBitrate("128");
    engine.setAudioCodec("mp3");
    engine.setAudioFourCCTag("0x55");
    engine.setAudioSamples("22050");
    engine.setAudioChannels("1");
}

void setAllInReverseOrder(AVC& engine)
{
    engine.setAudioChannels("1");
    engine.setAudioSamples("22050");
    engine.setAudioFourCCTag("0x55");
    engine.setAudioCodec("mp3");
    engine.setAudioBitrate("128");
    engine.setForceFormat("avi");
    engine.setVideoAspectRatio("4:3");
    engine.setVideoFourCCTag("FLV1");
    engine.setVideoCodec("flv");
    engine.setVideoFrameRate("25");
    engine.setVideoBitrate("500");
    engine.setVideoSize("320x240");
    engine.setSameQuality(true);
    engine.setDeInterlace(true);
    engine.setMaxVideoBitrate("800");
    engine.setVideoQuantiserScale("3");
    engine.setGroupOfPictureSize("12");
    engine.setTargetFormat("pal-vcd");
    engine.setVideoBitrateTolerance("100");
    engine.setRateControlBuffer("224");
}

// The engine's fixed order: -y first, then the video and format options, the target and
// rate-control ones, the flags, and last the audio ones, each followed by a blank.
const std::string AllOptionsText =
    "-y -b 500 -r 25 -s 320x240 -vcodec flv -vtag FLV1 -aspect 4:3 "
    "-bt 100 -f avi -target pal-vcd -bufsize 224 -g 12 -qscale 3 "
    "-maxrate 800 -deinterlace -sameq -acodec mp3 -atag 0x55 -ab 128 "
    "-ar 22050 -ac 1 ";
// The same 39 words as split for the launcher, with each option apart from its value.
const Words AllOptionWords{
    "-y",   "-b",       "500",     "-r",           "25",     "-s",      "320x240", "-vcodec",
    "flv",  "-vtag",    "FLV1",    "-aspect",      "4:3",    "-bt",     "100",     "-f",
    "avi",  "-target",  "pal-vcd", "-bufsize",     "224",    "-g",      "12",      "-qscale",
    "3",    "-maxrate", "800",     "-deinterlace", "-sameq", "-acodec", "mp3",     "-atag",
    "0x55", "-ab",      "128",     "-ar",          "22050",  "-ac",     "1"};

TEST_F(CommandLineTest, BuildsTextAndArgumentsAlike)
{
    // A blank value still emits its option: "-b" followed by three blanks in the text, but just
    // "-b" in the words. A value with blanks is kept verbatim in the text and split into words,
    // and a double blank makes no empty word.
    const std::vector<CommandRow> rows{
        {"worked example, application folder with a blank",
         "Video Tools",
         setWorkedExample,
         true,
         "-y -f mp3 -acodec mp3 -ab 160 -ar 44100 -ac 2 ",
         {"-y", "-f", "mp3", "-acodec", "mp3", "-ab", "160", "-ar", "44100", "-ac", "2"}},
        {"only the two paths", "Video Tools", [](AVC&) {}, false, "", {}},
        {"OverWrite alone", "Video Tools", [](AVC&) {}, true, "-y ", {"-y"}},
        {"the four options in their order",
         "Video Tools",
         [](AVC& e) {
             // These are set in reverse of the emitted order, to show that the output follows the
             // engine's order.
             e.setAudioCodec("mp3");
             e.setSameQuality(true);
             e.setDeInterlace(true);
             e.setMaxVideoBitrate("500");
         },
         false,
         "-maxrate 500 -deinterlace -sameq -acodec mp3 ",
         {"-maxrate", "500", "-deinterlace", "-sameq", "-acodec", "mp3"}},
        {"a single blank still emits its option",
         "Video Tools",
         [](AVC& e) { e.setVideoBitrate(" "); },
         false,
         "-b   ",
         {"-b"}},
        {"a value with blanks is several words",
         "Video Tools",
         [](AVC& e) { e.setVideoSize("320 x  240"); },
         false,
         "-s 320 x  240 ",
         {"-s", "320", "x", "240"}},
        {"every setting, in the converter's order", "Video Tools", setAllInInterfaceOrder, true,
         AllOptionsText, AllOptionWords},
        {"every setting made in reverse order", "Video Tools", setAllInReverseOrder, true,
         AllOptionsText, AllOptionWords},
        {"converter path without a blank stays unquoted",
         "tools",
         setWorkedExample,
         true,
         "-y -f mp3 -acodec mp3 -ab 160 -ar 44100 -ac 2 ",
         {"-y", "-f", "mp3", "-acodec", "mp3", "-ab", "160", "-ar", "44100", "-ac", "2"}},
    };
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);
        // launcher.started is cleared for each row, so index 0 is this row's start.
        launcher.started.clear();
        makeEngine(row.appFolderName);
        row.set(*engine);
        setPaths();
        engine->ConvertMedia(row.overWrite);

        // The converter path is quoted only when it holds a blank; the "tools" row checks the
        // unquoted form.
        const std::string shownPath = converterPath().find(' ') == std::string::npos
                                          ? converterPath()
                                          : '"' + converterPath() + '"';
        // The text is the path, -i, the quoted source, the options with their trailing blank, and
        // the quoted destination.
        EXPECT_EQ(engine->commandLine(),
                  shownPath + " -i \"" + source() + "\" " + row.optionText + "\"" + dest() + "\"");
        // The launcher gets no quotes: the path, -i, the source, the option words and the
        // destination are separate arguments.
        Words expected{converterPath(), "-i", source()};
        expected.insert(expected.end(), row.optionWords.begin(), row.optionWords.end());
        expected.push_back(dest());
        ASSERT_EQ(launcher.started.size(), 1u);
        EXPECT_EQ(launcher.started[0], expected);
        EXPECT_TRUE(errors.empty());
        // A successful start turns the timer on with an interval of 300.
        EXPECT_TRUE(timer.isEnabled());
        EXPECT_EQ(timer.interval(), 300);
    }
}

TEST_F(CommandLineTest, PathsStayWholeArgumentsWhateverTheyHold)
{
    makeEngine("Video Tools");
    // Quotes, a run of blanks, a semicolon and a command substitution in the name must each reach
    // the converter inside one argument for the source and one for the destination, not
    // reinterpreted.
    const std::string odd = folder.file("a \"quoted\"  name; $(rm -rf x) 'x'.flv");
    engine->setSourceFile(odd);
    engine->setDestFile(odd + ".mp3");
    engine->ConvertMedia(false);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0], (Words{converterPath(), "-i", odd, odd + ".mp3"}));
}

struct RefusalRow {
    const char* name;
    const char* source;
    const char* dest;
    std::string message;
};

TEST_F(CommandLineTest, RefusesMissingPathsAndKeepsTheSettings)
{
    // When both paths are empty the source is reported, so the source is checked first.
    const std::vector<RefusalRow> rows{
        {"both paths empty", "", "", "No source filename defined"},
        {"source empty", "", "/out.mp3", "No source filename defined"},
        {"destination empty", "/in.flv", "", "No destination filename defined"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.name);
        launcher.started.clear();
        errors.clear();
        // The timer is turned off first, so finding it off afterwards shows that the refusal did
        // not start it.
        timer.setEnabled(false);
        makeEngine("Video Tools");
        engine->setAudioBitrate("160");
        engine->setSourceFile(row.source);
        engine->setDestFile(row.dest);
        engine->ConvertMedia(true);
        EXPECT_EQ(errors, Words{row.message});
        EXPECT_TRUE(launcher.started.empty());
        // A refused call leaves no command line behind.
        EXPECT_EQ(engine->commandLine(), "");
        EXPECT_FALSE(timer.isEnabled());

        // The refused call kept what was set: completing the paths is enough.
        setPaths();
        engine->ConvertMedia(false);
        ASSERT_EQ(launcher.started.size(), 1u);
        // The bitrate set before the refusal is still there. There is no -y, since overWrite is
        // false this time.
        EXPECT_EQ(launcher.started[0],
                  (Words{converterPath(), "-i", source(), "-ab", "160", dest()}));
    }
}

TEST_F(CommandLineTest, MissingConverterIsReportedAndASecondCallStartsOnceItIsThere)
{
    makeEngine("Video Tools");
    // The file made by makeEngine is removed, so the converter is missing.
    std::filesystem::remove(converterPath());
    setWorkedExample(*engine);
    setPaths();

    engine->ConvertMedia(true);
    EXPECT_EQ(errors, Words{"Unable to locate avf.dll"});
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(timer.isEnabled());

    // A directory at the converter's path is refused with the same message.
    std::filesystem::create_directory(converterPath());
    engine->ConvertMedia(true);
    EXPECT_EQ(errors, (Words{"Unable to locate avf.dll", "Unable to locate avf.dll"}))
        << "a folder of that name is no converter";

    std::filesystem::remove(converterPath());
    // Once a real file is in place the third call starts and adds no error.
    touchFile(converterPath());
    engine->ConvertMedia(true);
    EXPECT_EQ(errors.size(), 2u);
    ASSERT_EQ(launcher.started.size(), 1u);
    // 15 words: the path, -i and the source, the 11 option words of the worked example with -y,
    // and the destination.
    EXPECT_EQ(launcher.started[0].size(), 15u) << "every setting survived the refusals";
}

TEST_F(CommandLineTest, EverySettingIsEmptyAfterTheRunEnds)
{
    // "Tools" has no blank, so the command text expected below has an unquoted path.
    makeEngine("Tools");
    int completes = 0;
    QObject::connect(engine.get(), &AVC::Complete, engine.get(), [&] { ++completes; });
    setAllInInterfaceOrder(*engine);
    setPaths();
    engine->ConvertMedia(true);
    // The scripted child reports that it has ended, so the next tick ends the run and raises
    // Complete once.
    launcher.childEnded = true;
    timer.tick();
    ASSERT_EQ(completes, 1);

    setPaths();
    engine->ConvertMedia(false);
    // After the run only the paths set again appear. Every earlier option is gone, and there is no
    // -y because overWrite is false.
    EXPECT_EQ(engine->commandLine(),
              converterPath() + " -i \"" + source() + "\" \"" + dest() + "\"");
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[1], (Words{converterPath(), "-i", source(), dest()}));
}

TEST_F(CommandLineTest, StartThatFailsIsReportedAndKeepsTheSettings)
{
    makeEngine("Video Tools");
    std::vector<std::string> events;
    QObject::connect(engine.get(), &AVC::Converting, engine.get(),
                     [&] { events.push_back("Converting"); });
    QObject::connect(engine.get(), &AVC::Complete, engine.get(),
                     [&] { events.push_back("Complete"); });
    // The launcher refuses to start, so ConvertMedia must report the failure and leave the timer
    // off.
    launcher.refuse = true;
    setWorkedExample(*engine);
    setPaths();

    engine->ConvertMedia(true);
    EXPECT_EQ(errors, Words{"Unable to start avf.dll"});
    EXPECT_FALSE(timer.isEnabled());
    // Emitting Tick directly, bypassing the disabled timer, still raises no Converting or
    // Complete.
    emit timer.Tick();
    EXPECT_TRUE(events.empty());

    launcher.refuse = false;
    engine->ConvertMedia(true);
    ASSERT_EQ(launcher.started.size(), 2u);
    // The settings survived the failed start, so the second start gets identical arguments.
    EXPECT_EQ(launcher.started[1], launcher.started[0]);
    EXPECT_TRUE(timer.isEnabled());
}

} // namespace

} // namespace drevolk::test
