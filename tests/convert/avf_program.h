// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/arriving_source.h"
#include "convert/process_probe.h"
#include "convert/sound_files.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <unistd.h>

namespace drevolk::test {

// The built avf.dll in front of a stand-in ffmpeg that records its arguments, writes the MP3 "made"
// of its folder (the whole conversion unless a test puts another there) to its output in two
// steps, and ends with the status in the file "status" of its folder (0 without one). With a file
// "hang" there it stops between the two steps and records its pid. The input is a real FLV.
class AvfProgram : public ::testing::Test {
protected:
    using Words = std::vector<std::string>;

    // Reads the file line by line with newlines stripped; a file that does not exist gives an
    // empty vector rather than an error, so tests can check the size instead.
    static std::vector<std::string> readLines(const std::string& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Creates or truncates the file and writes exactly the text, with no newline added; the
    // temporary stream is closed at the end of the statement.
    static void writeFile(const std::string& path, const std::string& text)
    {
        std::ofstream(path) << text;
    }

    // Gives the bare names of every entry in the folder, hidden ones included, so a test can prove
    // that no staged or leftover file remains.
    static std::set<std::string> namesIn(const std::string& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    static QStringList toArguments(const Words& words)
    {
        QStringList arguments;
        for (const std::string& word : words)
            arguments << QString::fromStdString(word);
        return arguments;
    }

    // Makes the sound files once for the whole suite; success is kept in made_ and asserted in
    // SetUp, so each test fails with a message instead of the suite stopping.
    static void SetUpTestSuite()
    {
        sounds_ = new SoundFiles;
        made_ = sounds_->make(3);
    }
    static void TearDownTestSuite()
    {
        delete sounds_;
        sounds_ = nullptr;
    }

    // Writes the ffmpeg script into tools. It records one argument per line, the hex SigIgn mask,
    // and stdin when pipe:0 is given. It takes its last argument as the output and writes the
    // first 1000 bytes of "made" there, then the rest. With a 5000-byte "made" and a "hang" file,
    // the output holds 1000 bytes while the script sleeps. An "appear" file names a path the
    // script fills with "other" mid-run.
    AvfProgram()
    {
        writeShellScript(
            tools.path(),
            "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$here/arguments\"\n"
            "grep SigIgn /proc/$$/status | cut -f2 > \"$here/ignored\"\n"
            "eval \"out=\\${$#}\"\n"
            "if [ -e \"$here/appear\" ]; then echo other > \"$(cat \"$here/appear\")\"; fi\n"
            "case \" $* \" in *\" pipe:0 \"*) cat > \"$here/received\" ;; esac\n"
            "head -c 1000 \"$here/made\" > \"$out\"\n"
            "if [ -e \"$here/hang\" ]; then\n" +
                recordPid("$$", "pid") +
                "  exec sleep 600\nfi\n"
                "tail -c +1001 \"$here/made\" >> \"$out\"\n"
                "exit $(cat \"$here/status\" 2>/dev/null || echo 0)",
            "ffmpeg");
    }

    // Each test starts from fresh copies. Tests that change "made" remove it first, because
    // copy_file fails on an existing target.
    void SetUp() override
    {
        ASSERT_TRUE(made_) << "ffmpeg could not make the sound files";
        std::filesystem::copy_file(sounds_->source(), input);
        std::filesystem::copy_file(sounds_->whole(), tools.file("made"));
    }

    static const SoundFiles& sounds() { return *sounds_; }
    // The bytes of the whole MP3, which a successful run must publish unchanged.
    static std::string whole() { return contentOf(sounds_->whole()); }

    // Puts tools first on PATH so that a lookup of ffmpeg finds the script. extraEnvironment is
    // applied before the tag variables, so with tagged set, the title and source here win over any
    // set there. When fed on stdin, the whole input is written and the channel closed, so a reader
    // sees end of file.
    void start(const Words& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"),
                           QString::fromStdString(tools.path() + ":" + std::getenv("PATH")));
        // The stand-in is a script that runs other programs and writes beside itself, which
        // Landlock would deny it.
        environment.insert(QStringLiteral("DREVOLK_WITHOUT_LANDLOCK"), QStringLiteral("1"));
        if (fedOnStdin)
            environment.insert(QStringLiteral("DREVOLK_SOURCE_ON_STDIN"), QStringLiteral("1"));
        for (const auto& [name, value] : extraEnvironment)
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        if (tagged) {
            environment.insert(QStringLiteral("DREVOLK_MP3_TITLE"), QStringLiteral("Song"));
            environment.insert(QStringLiteral("DREVOLK_MP3_SOURCE"),
                               QString::fromStdString(source));
        }
        converter.setProcessEnvironment(environment);
        const ArrivingSource arriving(input);
        if (fedOnStdin && arrivingFileGiven)
            arriving.giveTo(converter);
        converter.start(QString::fromStdString(program), toArguments(arguments));
        ASSERT_TRUE(converter.waitForStarted());
        if (fedOnStdin) {
            converter.write(QByteArray::fromStdString(contentOf(input)));
            converter.closeWriteChannel();
        }
    }

    // Yields the exit code, or -1 when the converter ended abnormally. A timeout is only EXPECTed,
    // so the status and stderr are still read.
    int run(const Words& arguments)
    {
        start(arguments);
        EXPECT_TRUE(converter.waitForFinished(60000));
        errorOutput = converter.readAllStandardError().toStdString();
        return converter.exitStatus() == QProcess::NormalExit ? converter.exitCode() : -1;
    }

    // Replaced by a test that runs a lone copy of the binary.
    std::string program = binaryFolder() + "/avf.dll";
    // On PATH; holds the script and every file it reads or writes.
    TempFolder tools;
    // Holds only the input and the output, so namesIn can be compared exactly.
    TempFolder folder;
    const std::string input = folder.file("My Song.flv");
    const std::string output = folder.file("My Song.mp3");
    QProcess converter;
    std::string errorOutput;
    bool fedOnStdin = false;
    // Matters only with fedOnStdin; without it ArrivingSource is not handed to the converter.
    bool arrivingFileGiven = true;
    bool tagged = false;
    std::map<std::string, std::string> extraEnvironment;
    // Sent as DREVOLK_MP3_SOURCE only when tagged is set.
    std::string source = "http://a/b";

private:
    inline static SoundFiles* sounds_ = nullptr;
    inline static bool made_ = false;
};

} // namespace drevolk::test
