// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace drevolk {

inline constexpr std::string_view DownloadFolderName = "Downloaded Files";
inline constexpr std::string_view ConverterFileName = "avf.dll";

// `folder` and `name` joined by one separator.
std::string joinPath(std::string_view folder, std::string_view name);
// <application folder>/Downloaded Files
std::string downloadFolderOf(std::string_view appFolder);

} // namespace drevolk
