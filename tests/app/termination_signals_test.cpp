// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/termination_signals.h"
#include "support/temp_folder.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drevolk::test {

namespace {

// Counts its close events and accepts each one, so the window really closes.
class RecordingWindow : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

// Passing nullptr as the new action makes sigaction only report the current handler, without
// changing it.
sighandler_t dispositionOf(int signal)
{
    struct sigaction action = {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// A handler that is not the default, so the test can see whether a disposition found at
// construction is put back.
void earlierHandler(int) {}

// A real signal to this process ends the event loop in order: the shown windows get their close
// handlers first.
TEST(TerminationSignals, EachSignalClosesTheWindowsAndLeavesTheLoop)
{
    // Only the signal ends the loop here, and no quit is left pending for the tests that follow.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Before each round every handled signal is reset to its default and SIGHUP is given
    // earlierHandler, so each round starts from the same dispositions.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        for (const int handled : {SIGTERM, SIGINT, SIGHUP})
            ::signal(handled, SIG_DFL);
        ::signal(SIGHUP, earlierHandler);
        RecordingWindow window;
        window.show();
        int received = 0;
        {
            TerminationSignals termination;
            QObject::connect(&termination, &TerminationSignals::received, [&](int number) {
                received = number;
                closeWindowsAndQuit();
            });
            // The signal is sent from a zero-delay timer, so it arrives once exec below is already
            // running the loop.
            QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
            // Stops a loop that nothing else would end.
            QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
            EXPECT_EQ(QCoreApplication::exec(), 0);
            EXPECT_EQ(received, signal);
            EXPECT_EQ(window.closes, 1);
            // While termination still exists, after the first signal, every handled signal is back
            // to its default, so a second one ends the process.
            for (const int handled : {SIGTERM, SIGINT, SIGHUP})
                EXPECT_EQ(dispositionOf(handled), SIG_DFL) << "a second signal ends the program";
        }
        // Destroying termination restores what it found: earlierHandler for SIGHUP and the default
        // for SIGTERM.
        EXPECT_EQ(dispositionOf(SIGHUP), &earlierHandler) << "what it found comes back";
        EXPECT_EQ(dispositionOf(SIGTERM), SIG_DFL);
    }
    ::signal(SIGHUP, SIG_DFL);
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

// As under nohup, or a shell's background job.
TEST(TerminationSignals, ASignalTheProgramWasStartedToIgnoreStaysIgnored)
{
    ::signal(SIGHUP, SIG_IGN);
    // SIGHUP is already ignored when the object is built, and the check below shows it is left
    // ignored.
    TerminationSignals termination;
    int received = 0;
    QObject::connect(&termination, &TerminationSignals::received, [&](int) { ++received; });
    EXPECT_EQ(dispositionOf(SIGHUP), SIG_IGN);
    ::kill(::getpid(), SIGHUP);
    // Pending events are run, so a delivery that had been queued would reach the counter before it
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 0);
    ::signal(SIGHUP, SIG_DFL);
}

// A program whose orderly end is stuck: the second signal still ends it.
TEST(TerminationSignals, ASecondSignalWhileEndingEndsTheProgramAtOnce)
{
    // The probe is started with its standard output sent into a pipe, so the test can read its
    // "ready" and "ending" lines.
    const std::string probe = binaryFolder() + "/stuck_on_signal";
    char* argv[] = {const_cast<char*>(probe.c_str()), nullptr};
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    // Reads one byte at a time up to a newline. At end of file or on a read error it returns what
    // it has so far.
    const auto nextLine = [&] {
        std::string line;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    };
    // Waiting for "ready" makes sure SIGTERM arrives after the probe has caught its signals.
    ASSERT_EQ(nextLine(), "ready");
    ::kill(pid, SIGTERM);
    // "ending" shows the first signal was handled and the probe now hangs in its pause loop.
    ASSERT_EQ(nextLine(), "ending");
    ::kill(pid, SIGINT);
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls without blocking every 10 until the child has ended or 10000 have passed on the clock.
    while (::waitpid(pid, &status, WNOHANG) == 0 && clock.elapsed() < 10000)
        QThread::msleep(10);
    // On timeout the child is killed and reaped, so it does not outlive the test, and the failure
    // is recorded.
    if (clock.elapsed() >= 10000) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the second signal did not end the program";
    }
    ::close(ready[0]);
    // The child must have died from SIGINT itself, which is the default action of the second
    // signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
}

} // namespace

} // namespace drevolk::test
