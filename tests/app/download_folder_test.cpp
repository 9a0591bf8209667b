#include "app/form1_fixture.h"
#include "common/job_log.h"

#include <filesystem>
#include <fstream>

namespace drevolk::test {
namespace {

// The program's folder cannot hold "Downloaded Files": a plain file stands in its place.
class UnwritableProgramFolder : public Form1Test {
protected:
    void SetUp() override
    {
        std::filesystem::remove_all(downloadFolder());
        writeFile(downloadFolder(), "not a folder");
        form.setJobLog(&log);
    }

    std::string userFolder() const { return appFolder.file("home/Music/Drevolk"); }
    void clickDownload(const std::string& address)
    {
        txturl.setText(address);
        form.command1_Click();
    }

    JobLog log{appFolder.file("state/drevolk/jobs.log")};
};

TEST_F(UnwritableProgramFolder, JobsGoToTheUsersFolder)
{
    form.setUserDownloadFolder(userFolder());
    form.Form_Load();
    EXPECT_EQ(form.state().DownloadFolder, userFolder());
    EXPECT_TRUE(std::filesystem::is_directory(userFolder()));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "");

    pageArrives("Blue Song");
    ASSERT_EQ(facility.reads.size(), 1U);
    ASSERT_EQ(form.lstDownload().Count(), 1);
    EXPECT_EQ(form.lstDownload().Item(1).flvPath, userFolder() + "/Blue Song.flv");

    form.Command5_Click();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{userFolder()});
}

TEST_F(UnwritableProgramFolder, DownloadSaysWhyNothingCanBeSavedAndFetchesNothing)
{
    form.Form_Load();
    EXPECT_EQ(form.state().DownloadFolder, "");
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_NE(SB1.toolTip.find(downloadFolder()), std::string::npos) << SB1.toolTip;
    EXPECT_TRUE(messageBox.shown.empty());

    clickDownload("http://www.youtube.com/watch?v=abc");
    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].title, "Error");
    EXPECT_EQ(messageBox.shown[0].text, "Nowhere to save the download. Cannot use " +
                                            downloadFolder() + ": a file is in its place");
    EXPECT_EQ(socket.connects, 0);
    EXPECT_NE(SB1.SimpleText(), "Downloading");
    std::ifstream logged(log.path());
    std::string line;
    ASSERT_TRUE(std::getline(logged, line));
    EXPECT_NE(line.find("\thttp://www.youtube.com/watch?v=abc\t\tNot started\tCannot use "),
              std::string::npos)
        << line;

    // Once the folder can be made, the next click goes ahead.
    std::filesystem::remove(downloadFolder());
    clickDownload("http://www.youtube.com/watch?v=abc");
    EXPECT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(socket.connects, 1);
    EXPECT_EQ(form.state().DownloadFolder, downloadFolder());
}

TEST_F(UnwritableProgramFolder, OpenSaysThereIsNoFolder)
{
    form.Form_Load();
    form.Command5_Click();
    EXPECT_TRUE(desktop.folders.empty());
    EXPECT_EQ(SB1.SimpleText(), "No download folder");
    EXPECT_NE(SB1.toolTip.find(downloadFolder()), std::string::npos) << SB1.toolTip;
}

TEST_F(Form1Test, OpenWithoutAProgramToShowFoldersSaysSo)
{
    desktop.opens = false;
    form.Command5_Click();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{downloadFolder()});
    EXPECT_EQ(SB1.SimpleText(), "Cannot open the download folder");
    EXPECT_NE(SB1.toolTip.find(downloadFolder()), std::string::npos) << SB1.toolTip;
}

} // namespace
} // namespace drevolk::test
