#include "common/app_folder.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace drevolk {

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string downloadFolderOf(std::string_view appFolder)
{
    return joinPath(appFolder, DownloadFolderName);
}

namespace {

// Makes `folder` when missing; an empty text when it is now a folder we may write to, else why not.
std::string problemWithFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        if (std::filesystem::exists(folder, ignored))
            return "a file is in its place";
        return error ? error.message() : "it could not be made";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::error_code(errno, std::generic_category()).message();
    return {};
}

} // namespace

DownloadFolderChoice chooseDownloadFolder(std::string_view appFolder, std::string_view userFolder)
{
    const std::string besideProgram = downloadFolderOf(appFolder);
    const std::string besideProblem = problemWithFolder(besideProgram);
    if (besideProblem.empty())
        return {besideProgram, {}};
    std::string problem = "Cannot use " + besideProgram + ": " + besideProblem;
    if (userFolder.empty())
        return {{}, problem};
    const std::string user(userFolder);
    const std::string userProblem = problemWithFolder(user);
    if (userProblem.empty())
        return {user, {}};
    return {{}, problem + "; cannot use " + user + ": " + userProblem};
}

std::string userDownloadFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    if (base.isEmpty())
        return {};
    return joinPath(QFile::encodeName(base).toStdString(), "Drevolk");
}

} // namespace drevolk
