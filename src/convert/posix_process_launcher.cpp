#include "convert/posix_process_launcher.h"

#include "convert/posix_child_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace drevolk {

namespace {

// The spawn's file actions and attributes, released on every path.
class SpawnSetup {
public:
    explicit SpawnSetup(int outputFd)
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
        // Whatever this program inherited without close-on-exec stays with us.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

        posix_spawnattr_init(&attributes);
        // Own group, so a cancel reaches the converter's helpers and nothing of ours; signals as
        // in a fresh process, whatever this program ignores or blocks.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t signalSet;
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        sigfillset(&signalSet);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
    }
    ~SpawnSetup()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

std::unique_ptr<ChildProcess> PosixProcessLauncher::start(const std::vector<std::string>& arguments)
{
    reapAbandonedChildren();
    if (arguments.empty())
        return nullptr;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    const int readEnd = ends[0];
    const int writeEnd = ends[1];
    // Only our end is non-blocking; the converter writes to its end as to any pipe.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    // Room for a burst of output between two reads; the default size stands where this is refused.
    ::fcntl(readEnd, F_SETPIPE_SZ, 1024 * 1024);

    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int result = 0;
    {
        SpawnSetup setup(writeEnd);
        result =
            ::posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    }
    // From here only the child (and whatever it hands the pipe to) holds the write end.
    ::close(writeEnd);
    if (result != 0) {
        ::close(readEnd);
        return nullptr;
    }
    return std::make_unique<PosixChildProcess>(pid, readEnd);
}

} // namespace drevolk
