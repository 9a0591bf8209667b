// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// Types the address into the box and presses DOWNLOAD, with the controls passed in.
void clickDownload(TextBox& txturl, Form1& form, const std::string& address)
{
    txturl.setText(address);
    form.command1_Click();
}

// Installed: jobs go to the user's music folder, or the usual one when that cannot be used.
class InstalledProgram : public Form1Test {
protected:
    // Two user folders in order of choice; installed is left true, so downloadFoldersOf builds
    // them with forUser.
    InstalledProgram() : Form1Test({"music/Drevolk", "home/Music/Drevolk"}) {}

    std::string musicFolder() const { return appFolder.file("music/Drevolk"); }
    std::string usualFolder() const { return appFolder.file("home/Music/Drevolk"); }
};

TEST_F(InstalledProgram, MakesNoFolderUntilTheFirstJobNeedsOne)
{
    // The folder is chosen at start but not made, and nothing is made beside the program either.
    EXPECT_EQ(form.state().DownloadFolder, musicFolder());
    EXPECT_FALSE(fs::exists(appFolder.file("music")));
    EXPECT_FALSE(fs::exists(downloadFolder()));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "");

    // The first download makes the folder before connecting once.
    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    EXPECT_TRUE(fs::is_directory(musicFolder()));
    EXPECT_EQ(socket.connects, 1);
    // A job already waits for its page, so pageArrives starts no second job; the read facility is
    // asked to save into the music folder.
    pageArrives("Blue Song");
    ASSERT_EQ(form.lstDownload().Count(), 1);
    EXPECT_EQ(form.lstDownload().Item(1).flvPath, musicFolder() + "/Blue Song.flv");
    ASSERT_EQ(facility.reads.size(), 1U);
    EXPECT_EQ(facility.reads[0].name, musicFolder() + "/Blue Song.flv");

    // Open shows the chosen folder and still makes none beside the program.
    form.Command5_Click();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{musicFolder()});
    EXPECT_FALSE(fs::exists(downloadFolder()));
}

TEST_F(InstalledProgram, AnUnusableMusicFolderMeansTheUsualOne)
{
    // A file named "music" makes music/Drevolk impossible to create, so the second choice is taken
    // without any box.
    writeFile(appFolder.file("music"), "not a folder");
    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    EXPECT_TRUE(messageBox.shown.empty());
    EXPECT_EQ(form.state().DownloadFolder, usualFolder());
    EXPECT_TRUE(fs::is_directory(usualFolder()));
    EXPECT_EQ(socket.connects, 1);
}

TEST_F(InstalledProgram, DownloadSaysWhyNothingCanBeSavedAndFetchesNothing)
{
    // With both choices blocked, each reason is listed in order, joined by "; ", in the box and,
    // without the box's opening words, in the status tooltip.
    writeFile(appFolder.file("music"), "not a folder");
    writeFile(appFolder.file("home"), "not a folder");
    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");

    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].title, "Error");
    EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Critical);
    const std::string why = "Cannot use " + musicFolder() + ": Not a directory; cannot use " +
                            usualFolder() + ": Not a directory";
    EXPECT_EQ(messageBox.shown[0].text, "Nowhere to save the download. " + why);
    EXPECT_EQ(SB1.toolTip, why);
    // Nothing is fetched and the status never turns to Downloading.
    EXPECT_EQ(socket.connects, 0);
    EXPECT_NE(SB1.SimpleText(), "Downloading");
    // The refusal is logged as one tab-separated line: the address, an empty field, "Not started"
    // and the reasons.
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("\thttp://www.youtube.com/watch?v=abc\t\tNot started\t" + why),
              std::string::npos)
        << lines[0];

    // Once a folder can be made, the next click goes ahead.
    fs::remove(appFolder.file("home"));
    // The folder choice is tried again on each click: this one makes the second folder, shows no
    // new box and connects.
    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(socket.connects, 1);
    EXPECT_EQ(form.state().DownloadFolder, usualFolder());
}

// A portable copy whose "Downloaded Files" cannot be made: there is no other place.
class BlockedPortableFolder : public Form1Test {
protected:
    // Replaces Form1Test::SetUp, so the form loads only once, after a file has been put where
    // "Downloaded Files" would go.
    void SetUp() override
    {
        // remove_all first, since a folder may already stand at that path.
        fs::remove_all(downloadFolder());
        writeFile(downloadFolder(), "not a folder");
        form.Form_Load();
    }
};

TEST_F(BlockedPortableFolder, StartUpSaysWhyAndDownloadRefuses)
{
    // At start the reason goes only to the tooltip; the box waits until a download is actually
    // tried.
    EXPECT_EQ(form.state().DownloadFolder, downloadFolder());
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "Cannot use " + downloadFolder() + ": a file is in its place");
    EXPECT_TRUE(messageBox.shown.empty());

    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].text, "Nowhere to save the download. Cannot use " +
                                            downloadFolder() + ": a file is in its place");
    EXPECT_EQ(socket.connects, 0);

    // Once the file is gone, the next click makes the folder and connects.
    fs::remove(downloadFolder());
    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(socket.connects, 1);
    EXPECT_TRUE(fs::is_directory(downloadFolder()));
}

TEST_F(BlockedPortableFolder, OpenSaysThereIsNoFolder)
{
    // Open gives the same reason the download would, and hands nothing to the desktop.
    form.Command5_Click();
    EXPECT_TRUE(desktop.folders.empty());
    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].title, "Error");
    EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Critical);
    EXPECT_EQ(messageBox.shown[0].text, "Cannot show the download folder. Cannot use " +
                                            downloadFolder() + ": a file is in its place");
}

// The plain fixture: a portable copy whose folder beside the program can be made.
TEST_F(Form1Test, OpenThatCannotShowTheFolderSaysSoInABoxThatNamesIt)
{
    form.Command5_Click();
    ASSERT_EQ(desktop.folders, std::vector<std::string>{downloadFolder()});
    EXPECT_TRUE(messageBox.shown.empty()) << "nothing has failed yet";

    // A failure the desktop reports after the folder was handed over gets its own box, naming the
    // folder, while the status stays Ready.
    desktop.whenFolderFails("no program to show folders was found");
    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].title, "Error");
    EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Critical);
    EXPECT_EQ(messageBox.shown[0].text, "Cannot show the download folder " + downloadFolder() +
                                            ": no program to show folders was found");
    EXPECT_EQ(SB1.SimpleText(), "Ready");
}

// A portable copy unpacked where its user may not write: jobs go to the user's music folder.
class ReadOnlyPortableCopy : public Form1Test {
protected:
    // One music folder, and installed false: besideProgram gets that folder as the place to fall
    // back on.
    ReadOnlyPortableCopy() : Form1Test({"music/Drevolk"}, false) {}
    void SetUp() override
    {
        fs::remove_all(downloadFolder());
        writeFile(downloadFolder(), "not a folder");
        form.Form_Load();
    }
    std::string musicFolder() const { return appFolder.file("music/Drevolk"); }
};

TEST_F(ReadOnlyPortableCopy, SavesInTheMusicFolderMadeWhenTheFirstJobNeedsIt)
{
    // Because a fallback exists, the blocked folder beside the program leaves no reason in the
    // tooltip, and the music folder is not made before it is needed.
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "");
    EXPECT_FALSE(fs::exists(appFolder.file("music")));

    clickDownload(txturl, form, "http://www.youtube.com/watch?v=abc");
    EXPECT_TRUE(messageBox.shown.empty());
    EXPECT_TRUE(fs::is_directory(musicFolder()));
    pageArrives("Blue Song");
    ASSERT_EQ(facility.reads.size(), 1U);
    EXPECT_EQ(facility.reads[0].name, musicFolder() + "/Blue Song.flv");

    form.Command5_Click();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{musicFolder()});
}

TEST_F(ReadOnlyPortableCopy, OpenMakesAndShowsTheMusicFolder)
{
    // Open alone is enough to make the music folder.
    form.Command5_Click();
    EXPECT_TRUE(messageBox.shown.empty());
    EXPECT_TRUE(fs::is_directory(musicFolder()));
    EXPECT_EQ(desktop.folders, std::vector<std::string>{musicFolder()});
}

} // namespace
} // namespace drevolk::test
