// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/app_folder.h"

namespace drevolk {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    // A slash is added only when missing: "/opt/a/" and "/opt/a" both give "/opt/a/name"; an empty
    // folder gives the bare name.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string downloadFolderOf(std::string_view appFolder)
{
    return joinPath(appFolder, DownloadFolderName);
}

} // namespace drevolk
