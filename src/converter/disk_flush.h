// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// Has the file or folder at `path` written to the disk, so it survives a power cut. Nothing when it
// worked, else why not.
std::optional<std::string> flushToDisk(const std::string& path);

} // namespace drevolk
