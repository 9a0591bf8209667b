// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/output_tagging.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace drevolk {

std::unique_ptr<StagedOutput> tagOutput(std::unique_ptr<StagedOutput> made,
                                        const std::string& output, const Mp3Tags& tags,
                                        std::string& notice, std::string& error)
{
    auto tagged = StagedOutput::createFor(output, true, error);
    if (!tagged)
        return nullptr;
    const int fd = ::open(tagged->target().c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot write the tagged copy: ") + std::strerror(errno);
        return nullptr;
    }
    const auto failure = writeTaggedCopy(made->target(), fd, tags);
    ::close(fd);
    if (!failure)
        return tagged;
    if (failure->error != 0) {
        error = failure->why;
        return nullptr;
    }
    notice = failure->why;
    return made;
}

} // namespace drevolk
