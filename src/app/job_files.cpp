// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_files.h"

#include "common/text.h"

namespace drevolk {

std::string mp3PathFor(const std::string& flvPath)
{
    const auto slash = flvPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return flvPath.substr(0, nameStart) +
           replaceAll(std::string_view(flvPath).substr(nameStart), ".flv", ".mp3");
}

} // namespace drevolk
