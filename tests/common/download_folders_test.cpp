// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/download_folders.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// A plain file where a folder should be: no folder can be made there, even by root.
void blockWithFile(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not a folder";
}

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    ~Environment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DownloadFolders, APortableCopyKeepsItsFilesBesideTheProgram)
{
    TempFolder app;
    const auto folders = DownloadFolders::forProgram(app.path());
    EXPECT_EQ(folders.preferred(), app.file("Downloaded Files"));
    EXPECT_TRUE(folders.madeAtStartup());
    EXPECT_EQ(folders.prepare().folder, app.file("Downloaded Files"));
    EXPECT_TRUE(fs::is_directory(app.file("Downloaded Files")));

    // Given no other place, start-up says why that one cannot be made.
    TempFolder blocked;
    blockWithFile(blocked.file("Downloaded Files"));
    const auto choice = DownloadFolders::besideProgram(blocked.path()).prepareAtStartup();
    EXPECT_EQ(choice.folder, "");
    EXPECT_EQ(choice.problem,
              "Cannot use " + blocked.file("Downloaded Files") + ": a file is in its place");
}

// Unpacked where its user may not write: the user's music folder, made only when a job needs it.
TEST(DownloadFolders, APortableCopyThatCannotWriteBesideItselfUsesTheUsersMusicFolder)
{
    TempFolder blocked, home;
    blockWithFile(blocked.file("Downloaded Files"));
    Environment environment;
    environment.set("HOME", home.path().c_str());
    environment.set("XDG_MUSIC_DIR", home.file("Tunes").c_str());
    const auto folders = DownloadFolders::forProgram(blocked.path());
    EXPECT_TRUE(folders.madeAtStartup());

    const auto atStartup = folders.prepareAtStartup();
    EXPECT_EQ(atStartup.folder, "");
    EXPECT_EQ(atStartup.problem, "") << "a job still has somewhere to go";
    EXPECT_FALSE(fs::exists(home.file("Tunes")));

    EXPECT_EQ(folders.prepare().folder, home.file("Tunes/Drevolk"));
    EXPECT_TRUE(fs::is_directory(home.file("Tunes/Drevolk")));
}

// Installed is what the installation's marker says, not whether the program's folder can be
// written to: here it can.
TEST(DownloadFolders, AnInstalledProgramUsesTheUsersMusicFolderAndMakesNothingBeforehand)
{
    TempFolder app, home;
    std::ofstream(app.file("installed")) << "";
    Environment environment;
    environment.set("HOME", home.path().c_str());
    environment.set("XDG_MUSIC_DIR", home.file("Tunes").c_str());
    const auto folders = DownloadFolders::forProgram(app.path());
    EXPECT_FALSE(folders.madeAtStartup());
    EXPECT_EQ(folders.preferred(), home.file("Tunes/Drevolk"));
    EXPECT_FALSE(fs::exists(home.file("Tunes")));
    EXPECT_EQ(folders.prepare().folder, home.file("Tunes/Drevolk"));
    EXPECT_TRUE(fs::is_directory(home.file("Tunes/Drevolk")));
    EXPECT_FALSE(fs::exists(app.file("Downloaded Files")));
}

TEST(DownloadFolders, TheUsersMusicFolderOrElseTheUsualOne)
{
    TempFolder home;
    Environment environment;
    environment.set("HOME", home.path().c_str());
    environment.set("XDG_CONFIG_HOME", home.file("config").c_str());
    const std::string usual = home.file("Music/Drevolk");
    const struct {
        const char* music;
        std::vector<std::string> expected;
    } cases[] = {
        {"/srv/tunes", {"/srv/tunes/Drevolk", usual}},
        {"/srv/tunes/", {"/srv/tunes/Drevolk", usual}},
        {"Tunes", {usual}},
        {"", {usual}},
        {nullptr, {usual}},
    };
    for (const auto& c : cases) {
        environment.set("XDG_MUSIC_DIR", c.music);
        EXPECT_EQ(userMusicFolders(), c.expected) << (c.music ? c.music : "unset");
    }
}

TEST(DownloadFolders, AnUnusableMusicFolderMeansTheUsualOneAndNowhereSaysWhy)
{
    TempFolder home;
    blockWithFile(home.file("Tunes"));
    const auto folders =
        DownloadFolders::forUser({home.file("Tunes/Drevolk"), home.file("Music/Drevolk")});
    EXPECT_EQ(folders.prepare().folder, home.file("Music/Drevolk"));

    blockWithFile(home.file("Other/Music"));
    const auto none =
        DownloadFolders::forUser({home.file("Tunes/Drevolk"), home.file("Other/Music/Drevolk")});
    const auto choice = none.prepare();
    EXPECT_EQ(choice.folder, "");
    EXPECT_EQ(choice.problem, "Cannot use " + home.file("Tunes/Drevolk") +
                                  ": Not a directory; cannot use " +
                                  home.file("Other/Music/Drevolk") + ": Not a directory");
}

} // namespace
} // namespace drevolk::test
