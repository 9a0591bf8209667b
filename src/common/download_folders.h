// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drevolk {

// Left beside the program by its installation; a copy that has it is an installed one.
inline constexpr std::string_view InstalledMarkerName = "installed";

// Where a job's files go, or why there is nowhere.
struct DownloadFolderChoice {
    std::string folder;  // empty when no folder could be made
    std::string problem; // why, when `folder` is empty
};

// Where jobs' files go. A copy run from its build tree or a portable folder keeps them in
// "Downloaded Files" beside the program and makes that folder at start-up; an installed program
// never writes where it is installed: its jobs go to "Drevolk" in the user's music folder, made
// only when a job needs it. So do those of a portable copy whose own folder cannot be written.
class DownloadFolders {
public:
    // "Downloaded Files" beside the program in `appFolder`, else the first of `otherwise`.
    static DownloadFolders besideProgram(std::string_view appFolder,
                                         std::vector<std::string> otherwise = {});
    // The first of `candidates` that is or can be made a folder we may write to.
    static DownloadFolders forUser(std::vector<std::string> candidates);
    // Installed or not, as the installation's marker beside the program says; the user's folders
    // from the environment, for both.
    static DownloadFolders forProgram(std::string_view appFolder);

    // The folder jobs go to as far as is known without making anything.
    const std::string& preferred() const { return candidates_.front(); }
    // Whether start-up makes the folder; else the first job makes it.
    bool madeAtStartup() const { return madeAtStartup_; }
    // The first candidate that is, or has now been made, a folder we may write to; else why none.
    DownloadFolderChoice prepare() const;
    // What start-up makes: the first candidate only, since the others wait for a job. No problem
    // is told while another candidate remains for that job to try.
    DownloadFolderChoice prepareAtStartup() const;

private:
    DownloadFolders(std::vector<std::string> candidates, bool madeAtStartup);

    std::vector<std::string> candidates_;
    bool madeAtStartup_;
};

// "Drevolk" in the user's music folder: $XDG_MUSIC_DIR (else the music folder of the user's
// folder settings) when that is absolute, then ~/Music, in that order and without repeats.
std::vector<std::string> userMusicFolders();

} // namespace drevolk
