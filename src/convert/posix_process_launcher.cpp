// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/posix_process_launcher.h"

#include "convert/posix_child_process.h"
#include "exec/child_exec.h"
#include "exec/converter_environment.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace drevolk {

namespace {

// What the child needs between fork and exec, made beforehand: nothing may be allocated there.
struct ChildSetup {
    char* const* argv;
    char* const* envp;
    // -1: standard input is empty.
    int inputFd;
    // -1: none is handed on.
    int sourceFd;
    int outputFd;
    // Close-on-exec: the child writes its errno there when the exec fails, and the exec closes it.
    int failureFd;
    pid_t parent;
};

// Only calls that are safe after a fork of a threaded program.
[[noreturn]] void becomeConverter(const ChildSetup& setup)
{
    // Signals as in a fresh process, whatever this program catches, ignores or blocks.
    for (int signal = 1; signal < NSIG; ++signal)
        ::signal(signal, SIG_DFL);
    // Own group, so ending the converter reaches its helpers and nothing of ours.
    ::setpgid(0, 0);
    // The converter never outlives this program, however the program ends.
    dieWithParent(setup.parent);
    const int input = setup.inputFd >= 0 ? setup.inputFd : ::open("/dev/null", O_RDONLY);
    if (input != STDIN_FILENO) {
        ::dup2(input, STDIN_FILENO);
        ::close(input);
    }
    ::dup2(setup.outputFd, STDOUT_FILENO);
    ::dup2(setup.outputFd, STDERR_FILENO);
    int kept = STDERR_FILENO;
    if (setup.sourceFd >= 0) {
        ::dup2(setup.sourceFd, ArrivingSourceFd);
        kept = ArrivingSourceFd;
    }
    // Whatever this program inherited without close-on-exec stays with us.
    ::close_range(static_cast<unsigned>(kept) + 1, static_cast<unsigned>(setup.failureFd) - 1, 0);
    ::close_range(static_cast<unsigned>(setup.failureFd) + 1, ~0U, 0);
    // A fed converter takes the publish request when it is ready for it, never before.
    sigset_t held;
    sigemptyset(&held);
    if (setup.inputFd >= 0)
        sigaddset(&held, SIGUSR1);
    ::sigprocmask(SIG_SETMASK, &held, nullptr);
    execOrReport(setup.argv, setup.failureFd, false, setup.envp);
}

// Moves a descriptor above those the child is given, where they cannot overwrite it; only needed
// when this program was started with some of its standard streams closed.
int aboveChildDescriptors(int fd)
{
    if (fd > ArrivingSourceFd || fd < 0)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, ArrivingSourceFd + 1);
    ::close(fd);
    return moved;
}

// The file of `fd` opened anew for reading only, so the child can neither write to it nor move
// its offset; -1 when `fd` is.
int readOnlyCopy(int fd)
{
    if (fd < 0)
        return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return aboveChildDescriptors(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

// Our environment without the variables `added` sets, then `added`.
std::vector<std::string> childEnvironment(const std::vector<std::string>& added)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view current(*entry);
        const std::string_view name = current.substr(0, current.find('=') + 1);
        const bool replaced = std::any_of(added.begin(), added.end(), [name](const std::string& a) {
            return std::string_view(a).substr(0, a.find('=') + 1) == name;
        });
        if (!replaced)
            entries.emplace_back(current);
    }
    entries.insert(entries.end(), added.begin(), added.end());
    return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::unique_ptr<ChildProcess>
PosixProcessLauncher::start(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& environment)
{
    return launch(arguments, environment, -1, nullptr);
}

std::unique_ptr<ChildProcess>
PosixProcessLauncher::startFed(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment, int sourceFd,
                               int& inputFd)
{
    return launch(arguments, environment, sourceFd, &inputFd);
}

std::unique_ptr<ChildProcess>
PosixProcessLauncher::launch(const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment, int sourceFd,
                             int* inputFd)
{
    reapAbandonedChildren();
    if (arguments.empty())
        return nullptr;

    int input[2] = {-1, -1};
    if (inputFd) {
        if (::pipe2(input, O_CLOEXEC) != 0)
            return nullptr;
        input[0] = aboveChildDescriptors(input[0]);
        ::fcntl(input[1], F_SETFL, ::fcntl(input[1], F_GETFL) | O_NONBLOCK);
        // Room for the bytes of a burst of arrivals, so the feeder wakes less often.
        ::fcntl(input[1], F_SETPIPE_SZ, 1024 * 1024);
    }
    int source = inputFd ? readOnlyCopy(sourceFd) : -1;
    const auto closeInput = [&input, &source] {
        for (int* fd : {&input[0], &input[1], &source})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    };
    if (inputFd && sourceFd >= 0 && source < 0) {
        closeInput();
        return nullptr;
    }

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        closeInput();
        return nullptr;
    }
    const int readEnd = ends[0];
    const int writeEnd = aboveChildDescriptors(ends[1]);
    // Only our end is non-blocking; the converter writes to its end as to any pipe.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    // Room for a burst of output between two reads; the default size stands where this is refused.
    ::fcntl(readEnd, F_SETPIPE_SZ, 1024 * 1024);
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        ::close(readEnd);
        ::close(writeEnd);
        closeInput();
        return nullptr;
    }
    const int failureWriteEnd = aboveChildDescriptors(failure[1]);

    std::vector<std::string> words = arguments;
    const std::vector<char*> argv = pointersTo(words);
    std::vector<std::string> variables = childEnvironment(environment);
    const std::vector<char*> envp = pointersTo(variables);
    const ChildSetup setup{argv.data(), envp.data(),     input[0],  source,
                           writeEnd,    failureWriteEnd, ::getpid()};

    // No handler of ours may run in the child before its signals are reset.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeConverter(setup);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // From here only the child (and whatever it hands the pipe to) holds the write ends.
    ::close(writeEnd);
    ::close(failureWriteEnd);
    if (input[0] >= 0)
        ::close(std::exchange(input[0], -1));
    if (source >= 0)
        ::close(std::exchange(source, -1));
    if (pid > 0)
        // Also done here, so the group exists before anyone may signal it; refused harmlessly
        // once the child has run the converter.
        ::setpgid(pid, pid);
    // Waits only until the exec, as a spawn does.
    const int error = pid > 0 ? execFailure(failure[0]) : 0;
    ::close(failure[0]);
    if (pid < 0 || error != 0) {
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
        ::close(readEnd);
        closeInput();
        return nullptr;
    }
    if (inputFd)
        *inputFd = input[1];
    return std::make_unique<PosixChildProcess>(pid, readEnd);
}

} // namespace drevolk
