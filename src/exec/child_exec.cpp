// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/child_exec.h"

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace drevolk {

void dieWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Checked after arming the signal: a parent that died before prctl would leave the child
    // waiting for a signal that never comes.
    if (::getppid() != parent)
        ::_exit(127);
}

void execOrReport(char* const* argv, int failureFd, bool searchPath, char* const* envp)
{
    if (envp == nullptr)
        envp = environ;
    if (searchPath)
        ::execvpe(argv[0], argv, envp);
    else
        ::execve(argv[0], argv, envp);
    // Reached only when exec failed; errno is taken before write can change it.
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(failureFd, &error, sizeof error);
    ::_exit(127);
}

int execFailure(int failureReadFd)
{
    int error = 0;
    ssize_t count = 0;
    do
        count = ::read(failureReadFd, &error, sizeof error);
    while (count < 0 && errno == EINTR);
    // End of file, the pipe closed by a successful exec, reads as 0.
    return count == static_cast<ssize_t>(sizeof error) ? error : 0;
}

} // namespace drevolk
