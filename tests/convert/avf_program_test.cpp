#include "convert/process_probe.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace drevolk::test {

namespace {

struct Ran {
    int exitCode;
    std::string errorOutput;
};

// Runs the built avf.dll with `path` as where to look for programs.
Ran runConverter(const std::string& path, const QStringList& arguments)
{
    QProcess converter;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QString::fromStdString(path));
    converter.setProcessEnvironment(environment);
    converter.start(QString::fromStdString(binaryFolder() + "/avf.dll"), arguments);
    EXPECT_TRUE(converter.waitForFinished(60000));
    return {converter.exitStatus() == QProcess::NormalExit ? converter.exitCode() : -1,
            converter.readAllStandardError().toStdString()};
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(AvfProgram, BecomesFfmpegWithTodaysArgumentsAndSurvivesAClosedReader)
{
    TempFolder tools;
    writeShellScript(tools.path(),
                     "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"$here/arguments\"\n"
                     "grep SigIgn /proc/$$/status | cut -f2 > \"$here/ignored\"\n"
                     "exit 7",
                     "ffmpeg");
    const Ran ran =
        runConverter(tools.path() + ":" + std::getenv("PATH"),
                     {QStringLiteral("-i"), QStringLiteral("/a/b c.flv"), QStringLiteral("-ab"),
                      QStringLiteral("160"), QStringLiteral("/a/b c.mp3")});

    EXPECT_EQ(ran.exitCode, 7) << "the converter's own status is ffmpeg's";
    EXPECT_EQ(readLines(tools.file("arguments")),
              (std::vector<std::string>{"-nostdin", "-hide_banner", "-i", "/a/b c.flv", "-b:a",
                                        "160k", "/a/b c.mp3"}));
    const auto ignored = readLines(tools.file("ignored"));
    ASSERT_EQ(ignored.size(), 1u);
    const unsigned long long mask = std::stoull(ignored[0], nullptr, 16);
    EXPECT_TRUE(mask & (1ULL << (SIGPIPE - 1))) << "SIGPIPE is ignored";
}

TEST(AvfProgram, SaysSoWhenFfmpegIsMissing)
{
    TempFolder emptyPath;
    const Ran ran = runConverter(
        emptyPath.path(), {QStringLiteral("-i"), QStringLiteral("x.flv"), QStringLiteral("x.mp3")});
    EXPECT_NE(ran.exitCode, 0);
    EXPECT_NE(ran.errorOutput.find("ffmpeg was not found"), std::string::npos) << ran.errorOutput;
}

} // namespace

} // namespace drevolk::test
