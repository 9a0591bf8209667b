// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QCoreApplication>
#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

// One job after another: each keeps its own files, and the next starts only once the window is
// free of the last one and of its boxes.
class TwoJobs : public Form1Test {
protected:
    // Sets the address being fetched to the watch page of id, then delivers that page with the
    // given title and id followed by "&t=tok".
    void pageOf(const std::string& title, const std::string& id)
    {
        Wsc.URL = "http://www.youtube.com/watch?v=" + id;
        pageArrives(title, id + "&t=tok");
    }
};

// An address taken while a job runs returns no value and waits. The first job's download error
// ends that job, and the event loop then fetches the waiting address.
TEST_F(TwoJobs, EachJobStartsOneReadAndKeepsItsPathsWithItsRow)
{
    pageOf("First", "aaa");
    ASSERT_EQ(form.takeAddress("http://www.youtube.com/watch?v=bbb"), std::nullopt);
    emit downYouTube.DownloadError(downloaded("First.flv"), "Connection refused");
    QCoreApplication::processEvents();
    EXPECT_EQ(Wsc.URL, "http://www.youtube.com/watch?v=bbb");
    pageOf("Second", "bbb");

    // One read is made per job, and the second read is named after the second title's FLV.
    ASSERT_EQ(facility.reads.size(), 2U);
    EXPECT_EQ(facility.reads[1].name, downloaded("Second.flv"));
    ASSERT_EQ(form.lstDownload().Count(), 1);
    // Item is called with 1 while Count is 1, so rows are numbered from 1. The one row left holds
    // the second job's FLV, MP3 and watch page.
    const JobRow& second = form.lstDownload().Item(1);
    EXPECT_EQ(second.flvPath, downloaded("Second.flv"));
    EXPECT_EQ(second.mp3Path, downloaded("Second.mp3"));
    EXPECT_EQ(second.watchPage, "http://www.youtube.com/watch?v=bbb");
}

// While the error box for the failed page is open, running events does not move on: the fetched
// address is still the first one. Only after the box returns is the waiting address fetched.
TEST_F(TwoJobs, TheNextStartsOnlyOnceTheBoxOfAFailedPageIsClosed)
{
    fetch("http://www.youtube.com/watch?v=aaa");
    ASSERT_EQ(form.takeAddress("http://www.youtube.com/watch?v=bbb"), std::nullopt);
    std::string fetchedUnderTheBox;
    messageBox.whileShown = [&](const RecordingMessageBox::Shown&) {
        QCoreApplication::processEvents();
        fetchedUnderTheBox = Wsc.URL;
    };
    emit Wsc.httpError("Not Found", "404");
    EXPECT_EQ(fetchedUnderTheBox, "http://www.youtube.com/watch?v=aaa");
    QCoreApplication::processEvents();
    EXPECT_EQ(Wsc.URL, "http://www.youtube.com/watch?v=bbb");
}

// Cancelling inside the "Drevolk" box that announces the finished download stops the conversion
// before any converter starts. The FLV stays, no MP3 is made, the list is emptied and the status
// goes back to "Ready".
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

// A read the download manager refuses raises no event: the job ends there, and the line goes on.
TEST_F(TwoJobs, ADownloadThatCannotStartEndsItsJobAndTheNextStarts)
{
    // The next read is refused with code 5 and "Invalid URL", and the address holds a space.
    facility.refuseNext = AsyncReadError{5, "Invalid URL"};
    pageOf("Blank", "a b");
    ASSERT_EQ(form.takeAddress("http://www.youtube.com/watch?v=next"), std::nullopt);

    ASSERT_EQ(messageBox.shown.size(), 1U);
    EXPECT_EQ(messageBox.shown[0].title, "Warning");
    EXPECT_FALSE(form.jobRuns());
    EXPECT_EQ(SB1.SimpleText(), "Download failed");
    EXPECT_TRUE(command1.isEnabled());
    ASSERT_EQ(logLines().size(), 1U);
    // The single log line carries the outcome "Download failed" and the detail that the download
    // could not be started.
    EXPECT_NE(logLines()[0].find("\tDownload failed\tThe download could not be started"),
              std::string::npos)
        << logLines()[0];
    QCoreApplication::processEvents();
    EXPECT_EQ(Wsc.URL, "http://www.youtube.com/watch?v=next");
}

} // namespace
} // namespace drevolk::test
