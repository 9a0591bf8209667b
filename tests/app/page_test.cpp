// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

using PageHandling = Form1Test;

TEST_F(PageHandling, ShowsTheReceiveProgressWithTheAnnouncedLength)
{
    fetch();
    Wsc.FileSize = std::string("56789");
    // The status joins the received byte count with FileSize: 20480 of "56789".
    emit Wsc.ProgressChanged(20480);
    EXPECT_EQ(SB1.SimpleText(),
              "Please Wait... Receiving YouTube Data ... 20480 Bytes Received Of: 56789");

    // With FileSize emptied, nothing follows "Of: ".
    Wsc.FileSize = {};
    emit Wsc.ProgressChanged(7);
    EXPECT_EQ(SB1.SimpleText(), "Please Wait... Receiving YouTube Data ... 7 Bytes Received Of: ");
}

TEST_F(PageHandling, QueuesTheJobOfAnArrivedPage)
{
    cmdCancel.setEnabled(false);
    // The expected title "Rock  Roll Live" shows "&amp;", ":" and "!" removed while both spaces
    // around the entity stay; the second argument follows video_id= in the get_video address.
    pageArrives("Rock &amp; Roll: Live!", "abc123&t=tok");

    EXPECT_EQ(form.state().VideoTitle, "Rock  Roll Live");
    EXPECT_EQ(lblTitle.Caption(), "Rock  Roll Live");
    EXPECT_EQ(lblTitle.foreColor, (std::vector<int>{176, 237, 255}));
    EXPECT_EQ(form.state().VideoFileUrl,
              "http://www.youtube.com/get_video.php?video_id=abc123&t=tok");
    EXPECT_EQ(form.state().JobTitle, "Rock  Roll Live");
    // The event pump runs exactly once while the arrived page is handled.
    EXPECT_EQ(eventPump.calls, 1);

    ASSERT_EQ(form.lstDownload().Count(), 1);
    // Items are counted from 1: Count() is 1, and Item(1) is the only row.
    const JobRow& row = form.lstDownload().Item(1);
    // The row key is the get_video address without the part before "get_video.php".
    EXPECT_EQ(row.Key, "get_video.php?video_id=abc123&t=tok");
    EXPECT_EQ(row.Text, "Rock  Roll Live");
    EXPECT_EQ(row.SubItems[1], row.Key);
    EXPECT_EQ(row.SubItems[2], "Waiting");

    ASSERT_EQ(facility.reads.size(), 1u);
    EXPECT_EQ(facility.reads[0].target, form.state().VideoFileUrl);
    EXPECT_EQ(facility.reads[0].name, downloaded("Rock  Roll Live.flv"));

    EXPECT_TRUE(cmdCancel.isEnabled());
    EXPECT_FALSE(command1.isEnabled());
    EXPECT_EQ(SB1.SimpleText(), "Downloading");
}

TEST_F(PageHandling, CutsLongTitlesAndNamesUntitledJobsAfterTheirVideo)
{
    // Sixty characters are cut to 50 in both the job title and the .flv name.
    pageArrives(std::string(60, 'a'));
    EXPECT_EQ(form.state().JobTitle, std::string(50, 'a'));
    EXPECT_EQ(facility.reads.back().name, downloaded(std::string(50, 'a') + ".flv"));

    form.cmdCancel_Click();
    // "///" leaves an empty title, so the files are named after the video id alone, "abc123",
    // without "&t=tok".
    pageArrives("///", "abc123&t=tok");
    EXPECT_EQ(form.state().JobTitle, "");
    EXPECT_EQ(facility.reads.back().name, downloaded("abc123.flv"));
    EXPECT_EQ(form.lstDownload().Item(1).mp3Path, downloaded("abc123.mp3"));

    form.cmdCancel_Click();
    fetch();
    // A page with none of the markers gives "video" as the file name and an empty video_id in the
    // target.
    Wsc.filedata = "no markers at all";
    emit Wsc.RequestComplete();
    EXPECT_EQ(facility.reads.back().name, downloaded("video.flv"));
    EXPECT_EQ(facility.reads.back().target, "http://www.youtube.com/get_video.php?video_id=");
}

// A page counts only for the job that waits for it: not after CANCEL ended that job, nor the
// error page that follows a failed status.
TEST_F(PageHandling, APageForAJobThatEndedQueuesNothing)
{
    // The first job is cancelled before its page arrives; the second gets a failed status before
    // its error page; neither page may queue a download.
    fetch();
    form.cmdCancel_Click();
    Wsc.filedata = "<title>YouTube - Late</title>&video_id=late&t=tok&title=x";
    emit Wsc.RequestComplete();
    fetch("http://www.youtube.com/watch?v=gone");
    emit Wsc.httpError("404 Not Found", "404");
    Wsc.filedata = "<title>YouTube - 404 Not Found</title>";
    emit Wsc.RequestComplete();

    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(facility.reads.empty()) << "no download is made of an error page";
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_FALSE(form.jobRuns());
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("\tCancelled\t"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\tPage failed\t404 Not Found"), std::string::npos) << lines[2];
}

TEST_F(PageHandling, AClickDuringThePumpLinesUpItsAddressAndTheJobIsStillQueued)
{
    // onPump runs while the page is being handled; the click there enters a new address while the
    // current job still runs, so that address only waits in the line.
    eventPump.onPump = [this] {
        txturl.setText("http://www.youtube.com/watch?v=next");
        form.command1_Click();
    };
    pageArrives("Current", "cur");

    EXPECT_EQ(Wsc.URL, "http://www.youtube.com/watch?v=Current");
    ASSERT_EQ(facility.reads.size(), 1u);
    EXPECT_EQ(facility.reads[0].name, downloaded("Current.flv"));
    ASSERT_EQ(form.jobLine().waiting().size(), 1U);
    EXPECT_EQ(form.jobLine().waiting()[0].address, "http://www.youtube.com/watch?v=next");
}

TEST_F(PageHandling, AFetchErrorBlanksTheStatusAndShowsTheHeaderBlock)
{
    fetch();
    // The message box text is the error message, then CRLF, then this header block exactly as
    // received.
    Wsc.ResponseHeaderString = "HTTP/1.0 404 Not Found\r\nA: b\r\n\r";
    emit Wsc.httpError("404 Not Found", "404");

    EXPECT_EQ(SB1.SimpleText(), "");
    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].text, "404 Not Found\r\nHTTP/1.0 404 Not Found\r\nA: b\r\n\r");
    EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Warning);
    EXPECT_EQ(messageBox.shown[0].title, "Error");
    EXPECT_TRUE(command1.isEnabled());
}

TEST_F(PageHandling, AFailedPageLeavesALogLineAndSaysWhyInTheTooltip)
{
    const struct {
        std::string errmsg;
        std::string scode;
    } cases[] = {
        {"Host not found", "0"},
        {"Connection refused", "0"},
        {"HTTP/1.0 404 Not Found", "404"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errmsg);
        // Every case fetches the same address, and the three cases leave three log lines in total.
        fetch("http://www.youtube.com/watch?v=gone");
        emit Wsc.httpError(c.errmsg, c.scode);
        EXPECT_EQ(SB1.toolTip, c.errmsg);
        const auto lines = logLines();
        ASSERT_FALSE(lines.empty());
        // substr from the first tab drops the time stamp but keeps the leading tab, leaving the
        // address, an empty file field, "Page failed" and the error message.
        EXPECT_EQ(lines.back().substr(lines.back().find('\t')),
                  "\thttp://www.youtube.com/watch?v=gone\t\tPage failed\t" + c.errmsg);
    }
    EXPECT_EQ(logLines().size(), 3U);
}

} // namespace
} // namespace drevolk::test
