// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/avc.h"
#include "convert/posix_process_launcher.h"
#include "convert/process_probe.h"
#include "convert/sound_files.h"
#include "support/manual_timer.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace drevolk::test {

namespace {

// Converts each word to a QString as it stands, with no quoting or splitting.
QStringList toArguments(const std::vector<std::string>& words)
{
    QStringList arguments;
    for (const std::string& word : words)
        arguments << QString::fromStdString(word);
    return arguments;
}

// Runs a tool to its end; a test may wait, the program never does.
std::string outputOf(const char* program, const std::vector<std::string>& arguments)
{
    // Waits up to 60 s and returns only standard output. A tool that fails to start gives an empty
    // string.
    QProcess tool;
    tool.start(QString::fromUtf8(program), toArguments(arguments));
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput().toStdString();
}

// ffprobe prints one "key=value" line per field, and noprint_wrappers drops the section markers. A
// key printed by more than one stream keeps its last value. For example, "sample_rate=44100" gives
// found["sample_rate"] = "44100".
std::map<std::string, std::string> probe(const std::string& file)
{
    std::map<std::string, std::string> found;
    const std::string text =
        outputOf("ffprobe", {"-v", "error", "-show_entries",
                             "format=format_name:stream=codec_name,sample_rate,"
                             "channels,bit_rate",
                             "-of", "default=noprint_wrappers=1", file});
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            found[line.substr(0, equals)] = line.substr(equals + 1);
    return found;
}

TEST(RealConversion, WorkedExampleMakesAnMp3Of160kbits44100Hz2Channels)
{
    // The test needs the real tools, so it is skipped, not failed, where they are absent.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        GTEST_SKIP() << "ffmpeg and ffprobe are needed";

    TempFolder folder;
    // The folder and file names contain spaces, so arguments must reach ffmpeg as whole words.
    const std::string appFolder = folder.file("Video Tools");
    const std::string downloads = appFolder + "/Downloaded Files";
    std::filesystem::create_directories(downloads);
    copyConverterInto(appFolder);
    const std::string source = downloads + "/My Song.flv";
    const std::string dest = downloads + "/My Song.mp3";
    SoundFiles sounds;
    // A 3-second FLV with mono 22050 Hz sound, which the conversion must turn into stereo 44100
    // Hz.
    ASSERT_TRUE(sounds.makeSource(3));
    std::filesystem::copy_file(sounds.source(), source);
    ASSERT_TRUE(std::filesystem::exists(source));
    // An MP3 already stands at the destination; the check at the end expects it to be replaced.
    touchFile(dest);

    // The engine's timer fires only when the test ticks it, which happens at each poll below.
    ManualTimer timer;
    PosixProcessLauncher launcher;
    AVC engine(timer, appFolder, launcher);
    bool complete = false;
    ConversionResult outcome;
    std::vector<std::string> errors;
    QObject::connect(&engine, &AVC::Complete, &engine, [&](const ConversionResult& result) {
        complete = true;
        outcome = result;
    });
    QObject::connect(&engine, &AVC::ErrorEvent, &engine,
                     [&](const std::string& message) { errors.push_back(message); });
    // These settings match the worked example's legacy words: -f mp3 -acodec mp3 -ab 160 -ar 44100
    // -ac 2.
    engine.setForceFormat("mp3");
    engine.setAudioCodec("mp3");
    engine.setAudioChannels("2");
    engine.setAudioBitrate("160");
    engine.setAudioSamples("44100");
    engine.setSourceFile(source);
    engine.setDestFile(dest);
    engine.ConvertMedia(true);
    // The streamed message is evaluated only on failure, so errors.front() is never reached on an
    // empty list.
    ASSERT_TRUE(errors.empty()) << errors.front();
    // Allows up to 120 s, ticking the timer on each poll (about every 10 ms) until Complete
    // arrives.
    ASSERT_TRUE(waitUntil(
        [&] {
            timer.tick();
            return complete;
        },
        120000));

    EXPECT_TRUE(outcome.succeeded) << outcome.detail;
    EXPECT_EQ(outcome.exitStatus, 0);
    // Listing the folder shows that no temporary or partial file was left beside the two named
    // ones.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(downloads))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"My Song.flv", "My Song.mp3"}))
        << "the earlier MP3 was replaced, and nothing else was left";
    const auto found = probe(dest);
    // Checking with count() first keeps at() from throwing when ffprobe printed no such key; a
    // missing key compares as "".
    EXPECT_EQ(found.count("format_name") ? found.at("format_name") : "", "mp3");
    EXPECT_EQ(found.count("codec_name") ? found.at("codec_name") : "", "mp3");
    // ffprobe reports the rate in bits per second, so 160 kbit/s reads as 160000.
    EXPECT_EQ(found.count("bit_rate") ? found.at("bit_rate") : "", "160000");
    EXPECT_EQ(found.count("sample_rate") ? found.at("sample_rate") : "", "44100");
    EXPECT_EQ(found.count("channels") ? found.at("channels") : "", "2");
}

} // namespace

} // namespace drevolk::test
