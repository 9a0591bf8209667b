// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/download_folders.h"

#include "common/app_folder.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace drevolk {
namespace {

// Makes `folder` when missing; an empty text when it is now a folder we may write to, else why not.
std::string problemWithFolder(const std::string& folder)
{
    std::error_code error;
    // An existing folder is no error; `error` only explains a path that is still no folder
    // afterwards.
    std::filesystem::create_directories(folder, error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        if (std::filesystem::exists(folder, ignored))
            return "a file is in its place";
        return error ? error.message() : "it could not be made";
    }
    // Write and search permission are both needed to make files in the folder.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::error_code(errno, std::generic_category()).message();
    return {};
}

bool isAbsolute(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    // HOME counts only when absolute; otherwise the password database says, else the result is
    // empty.
    if (home && isAbsolute(home))
        return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

// The music folder the user named: the environment first, then the user's folder settings.
std::string namedMusicFolder()
{
    if (const char* music = std::getenv("XDG_MUSIC_DIR"))
        return music;
    // encodeName turns the settings' path into the file system's bytes.
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::MusicLocation))
        .toStdString();
}

} // namespace

DownloadFolders::DownloadFolders(std::vector<std::string> candidates, bool madeAtStartup)
    : candidates_(std::move(candidates)), madeAtStartup_(madeAtStartup)
{
    // One empty entry keeps front() valid for preferred() and prepareAtStartup(); prepare() skips
    // it and says there is no folder.
    if (candidates_.empty())
        candidates_.emplace_back();
}

DownloadFolders DownloadFolders::besideProgram(std::string_view appFolder,
                                               std::vector<std::string> otherwise)
{
    otherwise.insert(otherwise.begin(), downloadFolderOf(appFolder));
    return DownloadFolders(std::move(otherwise), true);
}

DownloadFolders DownloadFolders::forUser(std::vector<std::string> candidates)
{
    return DownloadFolders(std::move(candidates), false);
}

DownloadFolders DownloadFolders::forProgram(std::string_view appFolder)
{
    std::error_code ignored;
    // A failure to check counts as no marker, so such a copy is taken as not installed.
    if (std::filesystem::exists(joinPath(appFolder, InstalledMarkerName), ignored))
        return forUser(userMusicFolders());
    return besideProgram(appFolder, userMusicFolders());
}

DownloadFolderChoice DownloadFolders::prepare() const
{
    std::string problems;
    for (const std::string& folder : candidates_) {
        // Empty entries stand for no folder and are never tried.
        if (folder.empty())
            continue;
        const std::string problem = problemWithFolder(folder);
        if (problem.empty())
            return {folder, {}};
        // Each failure is kept, as in "Cannot use /a: reason; cannot use /b: reason".
        problems += (problems.empty() ? "Cannot use " : "; cannot use ") + folder + ": " + problem;
    }
    if (problems.empty())
        problems = "There is no folder to use";
    return {{}, problems};
}

DownloadFolderChoice DownloadFolders::prepareAtStartup() const
{
    // A one-element copy tries only the first candidate.
    DownloadFolderChoice first = DownloadFolders({candidates_.front()}, madeAtStartup_).prepare();
    // An empty folder with an empty problem means nothing was made yet and nothing need be told.
    if (first.folder.empty() && candidates_.size() > 1)
        first.problem.clear();
    return first;
}

std::vector<std::string> userMusicFolders()
{
    std::vector<std::string> folders;
    const std::string named = namedMusicFolder();
    if (isAbsolute(named))
        folders.push_back(joinPath(named, "Drevolk"));
    const std::string home = homeFolder();
    if (!home.empty()) {
        // joinPath adds no second slash, so an XDG_MUSIC_DIR of "/home/u/Music/" yields the same
        // text as this, and the exact comparison drops the repeat.
        const std::string usual = joinPath(joinPath(home, "Music"), "Drevolk");
        if (std::find(folders.begin(), folders.end(), usual) == folders.end())
            folders.push_back(usual);
    }
    return folders;
}

} // namespace drevolk
