#include "converter/ffmpeg_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drevolk {

namespace {

volatile sig_atomic_t runningFfmpeg = 0;

void passOn(int signal)
{
    if (runningFfmpeg > 0)
        ::kill(static_cast<pid_t>(runningFfmpeg), signal);
}

void passOnTerminationRequests()
{
    struct sigaction action = {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int runFfmpeg(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    passOnTerminationRequests();
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error == ENOENT) {
        std::fputs("avf.dll: ffmpeg was not found; install ffmpeg to convert files\n", stderr);
        return 127;
    }
    if (error != 0) {
        std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(error));
        return 127;
    }
    runningFfmpeg = pid;

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    runningFfmpeg = 0;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace drevolk
