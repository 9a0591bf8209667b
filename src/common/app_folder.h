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

// Where a job's files go, or why there is nowhere.
struct DownloadFolderChoice {
    std::string folder;  // empty when no folder could be made
    std::string problem; // why, when `folder` is empty
};

// "Downloaded Files" beside the program when that folder can be made and written to (a copy run
// from its build tree or a portable folder); otherwise `userFolder`, made when missing, when it is
// given and can be written to.
DownloadFolderChoice chooseDownloadFolder(std::string_view appFolder, std::string_view userFolder);

// The user's own place for downloads: "Drevolk" in the user's music folder, or in the home folder
// when there is no music folder.
std::string userDownloadFolder();

} // namespace drevolk
