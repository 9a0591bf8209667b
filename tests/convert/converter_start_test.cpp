// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/posix_process_launcher.h"
#include "convert/process_probe.h"
#include "support/temp_folder.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

namespace drevolk::test {

namespace {

// The status of `pid`, a child of ours, once it has ended; nothing after `timeoutMs`.
std::optional<int> endOf(pid_t pid, int timeoutMs)
{
    // Polls rather than blocks so the wait can give up: waitpid with WNOHANG returns 0 while the
    // child still runs, so the loop sleeps 5 ms and asks again, and once it returns anything else
    // the loop ends and the status it filled is handed back.
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (clock.elapsed() > timeoutMs)
            return std::nullopt;
        QThread::msleep(5);
    }
    return status;
}

// The converter is the parent's child, so when the parent is killed it is orphaned; only with this
// process as subreaper can endOf below reap it and read how it ended.
TEST(ConverterStart, TheConverterDiesWithTheProgramEvenWhenTheProgramIsKilled)
{
    // Orphans come to this test, so it sees how the converter ended.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempFolder folder;
    // The script records its own pid and then execs, which keeps that pid, so the recorded pid is
    // that of the process the launcher started, which then sleeps long enough that only a kill
    // ends it.
    writeShellScript(folder.path(), recordPid("$$", "pid") + "exec sleep 600", "converter");
    const std::string parentPath = binaryFolder() + "/converter_parent";
    const std::string converterPath = folder.file("converter");
    char* argv[] = {const_cast<char*>(parentPath.c_str()), const_cast<char*>(converterPath.c_str()),
                    nullptr};
    pid_t parent = 0;
    ASSERT_EQ(::posix_spawn(&parent, argv[0], nullptr, nullptr, argv, environ), 0);
    // Blocks until the script has written its pid, which proves the converter is running before
    // the parent is killed.
    const auto converter = waitForPid(folder.file("pid"));
    ASSERT_TRUE(converter);

    ::kill(parent, SIGKILL);
    // The parent is reaped first with a generous limit; the converter then gets only one second,
    // and must have been ended by SIGKILL rather than by any other end.
    ASSERT_TRUE(endOf(parent, 30000));
    const auto status = endOf(*converter, 1000);
    ASSERT_TRUE(status) << "the converter outlived the program";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

// An ignored disposition and a blocked mask both survive fork and exec, so this checks that the
// launcher clears them for what it starts.
TEST(ConverterStart, TheConverterGetsNoSignalThisProgramIgnoresOrHoldsBack)
{
    ::signal(SIGTERM, SIG_IGN);
    sigset_t held, previous;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    ::sigprocmask(SIG_BLOCK, &held, &previous);
    TempFolder folder;
    // The started process itself reads its own status: no fork, so no shell's passing mask.
    writeShellScript(folder.path(),
                     "exec grep -E 'Sig(Ign|Blk)' /proc/self/status > \"$here/signals\"");
    PosixProcessLauncher launcher;
    // The ignored SIGTERM and blocked SIGINT are undone right after the start, so only the start
    // itself runs under them and the other tests are unaffected.
    const auto converter = launcher.start({folder.file("avf.dll")}, {});
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    ::signal(SIGTERM, SIG_DFL);
    ASSERT_TRUE(converter);
    // The listing is read only after all output is drained and the process reaped, so the file is
    // complete.
    ASSERT_TRUE(waitUntil([&] { return !converter->drainOutput() && converter->tryReap(); }));

    std::ifstream listing(folder.file("signals"));
    std::string text((std::istreambuf_iterator<char>(listing)), std::istreambuf_iterator<char>());
    // Both masks are printed as 16 hex digits; all zero means nothing was blocked or ignored.
    EXPECT_EQ(text, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

} // namespace

} // namespace drevolk::test
