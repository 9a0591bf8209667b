// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/ffmpeg_process.h"

#include "exec/child_exec.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr int TerminationRequests[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t runningFfmpeg = 0;
volatile sig_atomic_t requested = 0;

void noteAndPassOn(int signal)
{
    if (requested == 0)
        requested = signal;
    if (runningFfmpeg > 0)
        ::kill(static_cast<pid_t>(runningFfmpeg), signal);
}

void setTerminationRequests(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    // Libraries' reads and writes go on as if nothing came; the request is looked at between steps.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : TerminationRequests)
        ::sigaction(signal, &action, nullptr);
}

// In the forked child, until it runs ffmpeg.
[[noreturn]] void becomeFfmpeg(char* const* argv, pid_t parent, int failureFd, const sigset_t& mask,
                               int inputFd, int errorFd, const Confinement* confinement)
{
    if (inputFd >= 0)
        ::dup2(inputFd, STDIN_FILENO);
    if (errorFd >= 0)
        ::dup2(errorFd, STDERR_FILENO);
    // A request that reaches us now ends us, as it would end ffmpeg.
    setTerminationRequests(SIG_DFL);
    // ffmpeg takes every request at once, even those we hold for ourselves.
    sigset_t childMask = mask;
    for (const int signal : TerminationRequests)
        sigdelset(&childMask, signal);
    sigdelset(&childMask, SIGUSR1);
    ::sigprocmask(SIG_SETMASK, &childMask, nullptr);
    // ffmpeg never outlives us, even when we are killed.
    dieWithParent(parent);
    if (confinement != nullptr) {
        // Told apart from a failed exec by its sign.
        if (const int error = confinement->applyInChild(); error != 0) {
            const int failed = -error;
            [[maybe_unused]] const ssize_t written = ::write(failureFd, &failed, sizeof failed);
            ::_exit(127);
        }
    }
    execOrReport(argv, failureFd, confinement == nullptr);
}

StartedFfmpeg notFound()
{
    std::fputs("avf.dll: ffmpeg was not found; install ffmpeg to convert files\n", stderr);
    return {-1, 127};
}

} // namespace

StartedFfmpeg startFfmpeg(const std::vector<std::string>& arguments, int inputFd, int errorFd,
                          const std::string& program, const Confinement* confinement)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (confinement != nullptr)
        argv.front() = const_cast<char*>(program.c_str());

    if (confinement != nullptr && program.empty())
        return notFound();
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(errno));
        return {-1, 127};
    }
    // Held back until ffmpeg's pid is known, so a request that comes meanwhile is passed on too.
    sigset_t requests, previous;
    sigemptyset(&requests);
    for (const int signal : TerminationRequests)
        sigaddset(&requests, signal);
    ::sigprocmask(SIG_BLOCK, &requests, &previous);
    // A request that came before ffmpeg would start keeps it from starting.
    if (requested != 0) {
        const int status = 128 + requested;
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        ::close(failure[0]);
        ::close(failure[1]);
        return {-1, status};
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeFfmpeg(argv.data(), parent, failure[1], previous, inputFd, errorFd, confinement);
    const int forkError = errno;
    ::close(failure[1]);
    if (pid > 0)
        runningFfmpeg = pid;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    const int error = pid > 0 ? execFailure(failure[0]) : forkError;
    ::close(failure[0]);
    if (error != 0) {
        runningFfmpeg = 0;
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    if (error < 0) {
        std::fprintf(stderr, "avf.dll: cannot confine ffmpeg: %s\n", std::strerror(-error));
        return {-1, 127};
    }
    if (error == ENOENT)
        return notFound();
    if (error != 0) {
        std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(error));
        return {-1, 127};
    }
    return {pid, 0};
}

int awaitFfmpeg(pid_t pid)
{
    // Its end is awaited without collecting it: until it is collected its pid cannot be reused,
    // so a request passed on meanwhile reaches only ffmpeg.
    siginfo_t ended = {};
    while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR)
            return 127;
    }
    runningFfmpeg = 0;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

void noteTerminationRequests()
{
    setTerminationRequests(noteAndPassOn);
}

int terminationRequest()
{
    return requested;
}

sigset_t requestSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : TerminationRequests)
        sigaddset(&signals, signal);
    sigaddset(&signals, SIGUSR1);
    return signals;
}

int runFfmpeg(const std::vector<std::string>& arguments, const std::string& program,
              const Confinement* confinement)
{
    const StartedFfmpeg started = startFfmpeg(arguments, -1, -1, program, confinement);
    return started.pid > 0 ? awaitFfmpeg(started.pid) : started.status;
}

} // namespace drevolk
