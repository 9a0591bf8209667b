// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/disk_flush.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

// A folder is opened read-only too, so its entries can be synced. errno is kept before close,
// which may change it.
std::optional<std::string> flushToDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    const bool flushed = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!flushed)
        return std::strerror(error);
    return std::nullopt;
}

} // namespace drevolk
