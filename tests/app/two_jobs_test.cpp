// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <algorithm>
#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// Two jobs listed at once: a second page arriving while the first job downloads.
class TwoJobs : public Form1Test {
protected:
    void pageOf(const std::string& title, const std::string& id)
    {
        Wsc.URL = "http://www.youtube.com/watch?v=" + id;
        pageArrives(title, id + "&t=tok");
    }
    void listBoth()
    {
        pageOf("First", "aaa");
        pageOf("Second", "bbb");
        ASSERT_EQ(form.lstDownload().Count(), 2);
    }
    std::vector<std::string> readNames() const
    {
        std::vector<std::string> names;
        for (const auto& read : facility.reads)
            names.push_back(read.name);
        return names;
    }
};

TEST_F(TwoJobs, EachJobStartsOneReadAndKeepsItsPathsWithItsRow)
{
    listBoth();
    EXPECT_EQ(readNames(),
              (std::vector<std::string>{downloaded("First.flv"), downloaded("Second.flv")}));
    const JobRow& second = form.lstDownload().Item(2);
    EXPECT_EQ(second.flvPath, downloaded("Second.flv"));
    EXPECT_EQ(second.mp3Path, downloaded("Second.mp3"));
    EXPECT_EQ(second.watchPage, "http://www.youtube.com/watch?v=bbb");
}

TEST_F(TwoJobs, AFailedDownloadTakesItsOwnRow)
{
    listBoth();
    emit downYouTube.DownloadError(downloaded("Second.flv"));
    ASSERT_EQ(form.lstDownload().Count(), 1);
    EXPECT_EQ(form.lstDownload().Item(1).Text, "First");
    EXPECT_EQ(SB1.SimpleText(), "Download failed");
}

TEST_F(TwoJobs, TheFirstJobsEndDropsTheSecondWithAWordAndItCanBeGivenAgain)
{
    installConverter();
    listBoth();
    writeFile(downloaded("First.flv"));
    emit downYouTube.DownloadComplete(1, downloaded("First.flv"));
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("First.mp3")));
    EXPECT_FALSE(fs::exists(downloaded("First.flv")));
    EXPECT_NE(
        std::find(facility.cancelled.begin(), facility.cancelled.end(), downloaded("Second.flv")),
        facility.cancelled.end());
    EXPECT_EQ(form.lstDownload().Count(), 0) << "no row is left behind without its read";
    EXPECT_EQ(SB1.SimpleText(), "Download stopped by another job: Second");

    pageOf("Second", "bbb");
    EXPECT_EQ(form.lstDownload().Count(), 1);
    EXPECT_EQ(facility.reads.size(), 3u);
}

TEST_F(TwoJobs, TheSecondJobsEndDropsTheFirstNotItself)
{
    installConverter();
    listBoth();
    writeFile(downloaded("Second.flv"));
    emit downYouTube.DownloadComplete(1, downloaded("Second.flv"));
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("Second.mp3")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Download stopped by another job: First");
}

TEST_F(TwoJobs, ACancelDuringThePumpOfTheSecondPageEndsBothJobs)
{
    pageOf("First", "aaa");
    eventPump.onPump = [this] {
        eventPump.onPump = nullptr;
        form.cmdCancel_Click();
    };
    pageOf("Second", "bbb");

    EXPECT_EQ(facility.cancelled, std::vector<std::string>{downloaded("First.flv")});
    EXPECT_EQ(facility.reads.size(), 1u) << "the page cancelled on show is not queued";
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_FALSE(fs::exists(downloaded(".flv")));
}

TEST_F(TwoJobs, APageArrivingUnderTheErrorBoxIsQueuedWithItsOwnRead)
{
    pageOf("First", "aaa");
    messageBox.whileShown = [this](const RecordingMessageBox::Shown& box) {
        if (box.title == "Error")
            pageOf("Second", "bbb");
    };
    emit Wsc.httpError("Not Found", "404");

    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(readNames(),
              (std::vector<std::string>{downloaded("First.flv"), downloaded("Second.flv")}));
    EXPECT_EQ(form.lstDownload().Count(), 2);
    EXPECT_EQ(SB1.SimpleText(), "Downloading");
}

TEST_F(TwoJobs, ACancelWhileTheCompletedBoxIsOpenStopsThatConversion)
{
    installConverter();
    pageOf("Song", "aaa");
    writeFile(downloaded("Song.flv"));
    messageBox.whileShown = [this](const RecordingMessageBox::Shown& box) {
        if (box.title == "Drevolk")
            form.cmdCancel_Click();
    };
    emit downYouTube.DownloadComplete(1, downloaded("Song.flv"));

    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_FALSE(Timer1.isEnabled()) << "no converter was started";
    EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
    EXPECT_FALSE(fs::exists(downloaded("Song.mp3")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
}

} // namespace
} // namespace drevolk::test
