// SPDX-License-Identifier: GPL-3.0-or-later
// avf.dll asked to end at each moment of ffmpeg's run, its output changed behind its back, and
// tags it cannot write.
#include "convert/avf_program.h"

namespace drevolk::test {

namespace {

// A termination request noted before ffmpeg starts keeps it from starting; one that comes while
// it runs, which ffmpeg answers with its own status, ends avf.dll with the request's status. Either
// way avf.dll says why nothing was published.
TEST_F(AvfProgram, ATerminationRequestBeforeOrDuringFfmpegEndsWithItsStatusAndSaysSo)
{
    // As today's ffmpeg answers a request.
    writeShellScript(tools.path(),
                     "touch \"$here/started\"\ntrap 'exit 255' TERM\n" + recordPid("$$", "pid") +
                         "while :; do sleep 0.05; done",
                     "ffmpeg");
    const char* asan = std::getenv("ASAN_OPTIONS");
    for (const bool beforeStart : {true, false}) {
        SCOPED_TRACE(beforeStart ? "before ffmpeg starts" : "while ffmpeg runs");
        std::filesystem::remove(tools.file("started"));
        std::filesystem::remove(tools.file("pid"));
        extraEnvironment.clear();
        if (beforeStart) {
            extraEnvironment["ASAN_OPTIONS"] =
                std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
            extraEnvironment["LD_PRELOAD"] = binaryFolder() + "/fault_shim.so";
            extraEnvironment["DREVOLK_TEST_FAULT"] = "request-before-ffmpeg";
        }
        writeFile(output, "old");
        start({"-i", input, "-y", "-f", "mp3", output});
        if (!beforeStart) {
            ASSERT_TRUE(waitForPid(tools.file("pid")));
            ::kill(static_cast<pid_t>(converter.processId()), SIGTERM);
        }
        // Started, the stand-in would run until it is killed.
        ASSERT_TRUE(converter.waitForFinished(20000));
        errorOutput = converter.readAllStandardError().toStdString();
        EXPECT_EQ(converter.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(converter.exitCode(), 128 + SIGTERM) << errorOutput;
        EXPECT_NE(errorOutput.find("avf.dll: " + output + ": asked to end; not published"),
                  std::string::npos)
            << errorOutput;
        EXPECT_EQ(std::filesystem::exists(tools.file("started")), !beforeStart);
        EXPECT_EQ(contentOf(output), "old");
    }
}

// Checked and waiting to be published, the output is cut or holed through its descriptor: it is
// not published.
TEST_F(AvfProgram, AnOutputChangedAfterItsCheckIsNotPublished)
{
    const struct {
        const char* name;
        std::function<bool(int)> change;
        const char* reason;
    } rows[] = {
        {"cut short", [](int fd) { return ::ftruncate(fd, 40000) == 0; }, "it holds 40000 bytes"},
        {"holed",
         [](int fd) {
             return ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 16384, 16384) == 0;
         },
         "it has a hole at byte 16384"},
    };
    fedOnStdin = true;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start({"-i", input, "-y", "-f", "mp3", "-ab", "160", "-ar", "44100", "-ac", "2", output});
        const std::string fds = "/proc/" + std::to_string(converter.processId()) + "/fd/";
        const auto awaiting = [this] {
            std::ifstream wchan("/proc/" + std::to_string(converter.processId()) + "/wchan");
            std::string waitingIn;
            wchan >> waitingIn;
            return waitingIn.find("sigtimedwait") != std::string::npos;
        };
        ASSERT_TRUE(waitUntil(awaiting));
        // The file that has no name in the output's folder.
        int staged = -1;
        for (const auto& entry : std::filesystem::directory_iterator(fds)) {
            std::error_code unreadable;
            const std::string target = std::filesystem::read_symlink(entry, unreadable).string();
            if (target.rfind(folder.path() + "/#", 0) == 0)
                staged = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        }
        ASSERT_GE(staged, 0);
        EXPECT_TRUE(row.change(staged)) << std::strerror(errno);
        ::close(staged);
        ::kill(static_cast<pid_t>(converter.processId()), SIGUSR1);
        ASSERT_TRUE(converter.waitForFinished(60000));
        errorOutput = converter.readAllStandardError().toStdString();
        EXPECT_EQ(converter.exitCode(), 1) << errorOutput;
        EXPECT_NE(errorOutput.find("avf.dll: " + output +
                                   ": the output changed after it was checked: " + row.reason),
                  std::string::npos)
            << errorOutput;
        EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"My Song.flv"});
    }
}

// A source address that is empty cannot be written as one: the MP3 is published untagged.
TEST_F(AvfProgram, AnEmptySourceAddressLeavesTheMp3UntaggedWithTheNotice)
{
    std::filesystem::remove(tools.file("made"));
    std::filesystem::copy_file(sounds().roomy(), tools.file("made"));
    extraEnvironment["DREVOLK_MP3_TITLE"] = "Song";
    extraEnvironment["DREVOLK_MP3_SOURCE"] = "";
    EXPECT_EQ(run({"-i", input, "-y", "-f", "mp3", output}), 0) << errorOutput;
    EXPECT_NE(errorOutput.find("The MP3 carries no title: no source address was handed over"),
              std::string::npos)
        << errorOutput;
    EXPECT_EQ(contentOf(output), contentOf(sounds().roomy()));
}

} // namespace

} // namespace drevolk::test
