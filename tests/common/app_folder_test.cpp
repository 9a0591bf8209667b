#include "common/app_folder.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// A plain file where a folder should be: no folder can be made there, even by root.
void blockWithFile(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "not a folder";
}

TEST(DownloadFolderChoice, BesideTheProgramWhereverItCanBeMade)
{
    TempFolder app;
    const auto choice = chooseDownloadFolder(app.path(), app.file("user/Drevolk"));
    EXPECT_EQ(choice.folder, app.file("Downloaded Files"));
    EXPECT_TRUE(std::filesystem::is_directory(choice.folder));
    EXPECT_EQ(choice.problem, "");
    EXPECT_FALSE(std::filesystem::exists(app.file("user")));
}

TEST(DownloadFolderChoice, TheUsersOwnFolderWhenTheProgramsCannotBeMade)
{
    TempFolder app;
    blockWithFile(app.file("Downloaded Files"));
    const auto choice = chooseDownloadFolder(app.path(), app.file("home/Music/Drevolk"));
    EXPECT_EQ(choice.folder, app.file("home/Music/Drevolk"));
    EXPECT_TRUE(std::filesystem::is_directory(choice.folder));
    EXPECT_EQ(choice.problem, "");
}

TEST(DownloadFolderChoice, NowhereSaysWhyForEveryPlaceTried)
{
    TempFolder app;
    blockWithFile(app.file("Downloaded Files"));
    const auto alone = chooseDownloadFolder(app.path(), "");
    EXPECT_EQ(alone.folder, "");
    EXPECT_EQ(alone.problem,
              "Cannot use " + app.file("Downloaded Files") + ": a file is in its place");

    blockWithFile(app.file("home"));
    const auto both = chooseDownloadFolder(app.path(), app.file("home/Music/Drevolk"));
    EXPECT_EQ(both.folder, "");
    EXPECT_NE(both.problem.find("Cannot use " + app.file("Downloaded Files")), std::string::npos);
    EXPECT_NE(both.problem.find("cannot use " + app.file("home/Music/Drevolk") + ": "),
              std::string::npos)
        << both.problem;
}

TEST(DownloadFolderChoice, TheUsersFolderIsDrevolkInTheirMusicFolder)
{
    const std::string folder = userDownloadFolder();
    EXPECT_EQ(std::filesystem::path(folder).filename(), "Drevolk");
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << folder;
}

} // namespace
} // namespace drevolk::test
