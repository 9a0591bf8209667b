// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/instance_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {
namespace {

std::string absoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

// A real folder (not a link to one) of `user`, with none of `othersMode` in its mode.
bool isPrivateFolder(const struct stat& status, uid_t user, mode_t othersMode)
{
    return S_ISDIR(status.st_mode) && status.st_uid == user && (status.st_mode & othersMode) == 0;
}

bool isPrivateFolder(const std::string& folder, uid_t user, mode_t othersMode)
{
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && isPrivateFolder(status, user, othersMode);
}

} // namespace

InstanceFolder instanceFolder()
{
    const uid_t user = getuid();
    // Another user who may write in the runtime folder could put their own socket where ours
    // should be, or take the addresses handed to it: such a folder is passed over.
    if (std::string runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR");
        !runtime.empty() && isPrivateFolder(runtime, user, 022))
        return {runtime, {}};

    std::string temporary = absoluteEnvironmentPath("TMPDIR");
    if (temporary.empty())
        temporary = "/tmp";
    std::string folder = temporary + "/drevolk-" + std::to_string(user);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, folder + ": " + std::strerror(errno)};
    // Anyone can make a name in the temporary folder first: only a real folder of ours, closed to
    // everyone else, is trusted.
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0)
        return {{}, folder + ": " + std::strerror(errno)};
    if (!isPrivateFolder(status, user, 077))
        return {{}, folder + " is not a folder of this user alone"};
    return {folder, {}};
}

} // namespace drevolk
