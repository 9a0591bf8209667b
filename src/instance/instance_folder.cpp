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

} // namespace

InstanceFolder instanceFolder()
{
    if (std::string runtime = absoluteEnvironmentPath("XDG_RUNTIME_DIR"); !runtime.empty())
        return {runtime, {}};

    std::string temporary = absoluteEnvironmentPath("TMPDIR");
    if (temporary.empty())
        temporary = "/tmp";
    const uid_t user = getuid();
    std::string folder = temporary + "/drevolk-" + std::to_string(user);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, folder + ": " + std::strerror(errno)};
    // Anyone can make a name in the temporary folder first: only a real folder of ours, closed to
    // everyone else, is trusted.
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0)
        return {{}, folder + ": " + std::strerror(errno)};
    if (!S_ISDIR(status.st_mode) || status.st_uid != user || (status.st_mode & 077) != 0)
        return {{}, folder + " is not a folder of this user alone"};
    return {folder, {}};
}

} // namespace drevolk
