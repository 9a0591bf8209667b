// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

using CancelAndReset = Form1Test;

TEST_F(CancelAndReset, InTheReadyStateOnlyResetsTheAddress)
{
    txturl.setText("http://half-typed");
    form.cmdCancel_Click();
    EXPECT_EQ(txturl.text(), "http://");
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB2.Caption(), "");
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_TRUE(cmdCancel.isEnabled());
}

TEST_F(CancelAndReset, WhileFetchingAPageEndsThatJob)
{
    fetch("http://www.youtube.com/watch?v=abc");
    form.cmdCancel_Click();
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_FALSE(form.jobRuns());
    // The log records the address, then an empty field, then Cancelled as the outcome.
    ASSERT_EQ(logLines().size(), 1U);
    EXPECT_NE(logLines()[0].find("watch?v=abc\t\tCancelled\t"), std::string::npos);

    // The fetch left running after the cancel can still report progress; that must not move the
    // status away from Ready.
    emit Wsc.ProgressChanged(10);
    EXPECT_EQ(SB1.SimpleText(), "Ready") << "the page left running is no job's";
}

TEST_F(CancelAndReset, DuringADownloadCancelsTheReadAndDropsTheRow)
{
    pageArrives("Running");
    // The download is 10 of 100 bytes in when CANCEL comes, which is why the bar below still reads
    // 10 %.
    emit downYouTube.DownloadProgress(10, 100, downloaded("Running.flv"));
    form.cmdCancel_Click();

    EXPECT_EQ(facility.cancelled, std::vector<std::string>{downloaded("Running.flv")});
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(lblTitle.Caption(), "");
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_TRUE(cmdCancel.isEnabled());
    // Cancelling leaves the progress bar at its last value and text.
    EXPECT_EQ(pb1.value, 10);
    EXPECT_EQ(pb1.text, "10 %");
}

TEST_F(CancelAndReset, DuringAConversionEndsTheConverterAndKeepsTheFlv)
{
    // The converter sleeps 30 seconds, so the cancel lands mid-conversion. tickUntilComplete then
    // waits for the ended converter to report.
    installConverter(0, "sleep 30");
    startConversion("Long");
    Timer1.tick();

    form.cmdCancel_Click();
    tickUntilComplete();

    // The FLV stays for another try, and no partial MP3 is left behind.
    EXPECT_TRUE(fs::exists(downloaded("Long.flv")));
    EXPECT_FALSE(fs::exists(downloaded("Long.mp3")));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_EQ(form.lstDownload().Count(), 0);
}

// The download manager's word that its reads are over once disabled CANCEL until the next page
// had arrived, so the next job's page could not be cancelled.
TEST_F(CancelAndReset, ReachesThePageOfTheJobAfterAFinishedDownload)
{
    installConverter();
    startConversion("First");
    // The manager reports all reads over while the conversion runs. CANCEL goes off because it
    // does not reach a conversion.
    emit downYouTube.DownloadAllComplete({""});
    EXPECT_FALSE(cmdCancel.isEnabled()) << "the conversion is not cancelled";
    tickUntilComplete();

    fetch("http://www.youtube.com/watch?v=second");
    // The next job is at its page stage, and CANCEL must be back on for it.
    ASSERT_TRUE(form.jobLine().runs(JobStage::Page));
    ASSERT_TRUE(cmdCancel.isEnabled());
    form.cmdCancel_Click();
    EXPECT_FALSE(form.jobRuns());
    // Two log lines: the first job's outcome, then the second job's cancel.
    ASSERT_EQ(logLines().size(), 2U);
    EXPECT_NE(logLines()[1].find("watch?v=second\t\tCancelled\t"), std::string::npos);
}

} // namespace
} // namespace drevolk::test
