// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/landlock_rules.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drevolk {

namespace {

// The ruleset's attributes as the newest kernels read them; an older kernel is given only the
// fields it knows.
struct RulesetAttributes {
    std::uint64_t handledFiles = 0;
    std::uint64_t handledNetwork = 0;
    std::uint64_t scoped = 0;
};

constexpr std::uint64_t TcpBind = 1U << 0;
constexpr std::uint64_t TcpConnect = 1U << 1;
constexpr std::uint64_t AbstractUnixSockets = 1U << 0;
constexpr std::uint64_t Signals = 1U << 1;

// The file rights each version added: 13 in the first, then linking and renaming across folders,
// truncation, and device ioctls (the fourth added network rights only).
std::uint64_t fileRightsOf(int version)
{
    std::uint64_t rights = (1U << 13) - 1;
    if (version >= 2)
        rights |= LandlockRules::Refer;
    if (version >= 3)
        rights |= LandlockRules::Truncate;
    if (version >= 5)
        rights |= 1U << 15;
    return rights;
}

// A folder's rights beneath it; a file takes only those that concern a file.
std::uint64_t applicable(const struct stat& status, std::uint64_t access)
{
    if (S_ISDIR(status.st_mode))
        return access;
    return access & (LandlockRules::Execute | LandlockRules::WriteFile | LandlockRules::ReadFile |
                     LandlockRules::Truncate);
}

} // namespace

int LandlockRules::kernelVersion()
{
    const long version =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? static_cast<int>(version) : 0;
}

LandlockRules::LandlockRules(int version, std::string& error) : handled_(fileRightsOf(version))
{
    RulesetAttributes attributes;
    attributes.handledFiles = handled_;
    std::size_t size = sizeof attributes.handledFiles;
    if (version >= 4) {
        // No TCP port is granted: ffmpeg neither listens nor connects.
        attributes.handledNetwork = TcpBind | TcpConnect;
        size = 2 * sizeof(std::uint64_t);
    }
    if (version >= 6) {
        // Nor does it signal or reach by an abstract socket anything outside its confinement.
        attributes.scoped = AbstractUnixSockets | Signals;
        size = sizeof attributes;
    }
    fd_ = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0U));
    if (fd_ < 0)
        error = std::string("cannot make a Landlock ruleset: ") + std::strerror(errno);
}

LandlockRules::~LandlockRules()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool LandlockRules::allow(const std::string& path, std::uint64_t access, std::string& error)
{
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool allowed = allow(fd, access, error);
    if (!allowed)
        error = path + ": " + error;
    ::close(fd);
    return allowed;
}

bool LandlockRules::allow(int fd, std::uint64_t access, std::string& error)
{
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        error = std::strerror(errno);
        return false;
    }
    landlock_path_beneath_attr rule = {};
    rule.allowed_access = applicable(status, access) & handled_;
    rule.parent_fd = fd;
    if (rule.allowed_access == 0)
        return true;
    if (::syscall(SYS_landlock_add_rule, fd_, LANDLOCK_RULE_PATH_BENEATH, &rule, 0U) != 0) {
        error = std::string("cannot grant a Landlock right: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int LandlockRules::restrictSelf() const noexcept
{
    if (::syscall(SYS_landlock_restrict_self, fd_, 0U) != 0)
        return errno;
    return 0;
}

} // namespace drevolk
