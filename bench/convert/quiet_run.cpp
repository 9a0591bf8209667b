// SPDX-License-Identifier: GPL-3.0-or-later
#include "quiet_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace drevolk::bench {

int runQuietly(const std::vector<std::string>& words)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        // Both output streams of the child are pointed at /dev/null before execvp, so the program
        // inherits them; reaching the next lines means execvp failed, and the child then exits
        // with 127.
        const int nothing = ::open("/dev/null", O_WRONLY);
        ::dup2(nothing, STDOUT_FILENO);
        ::dup2(nothing, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal gives 128 rather than an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

} // namespace drevolk::bench
