// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"
#include "common/job_log.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace drevolk::test {
namespace {

// Every job's end leaves one line in the user's job log, and the status line's tooltip says why
// the last job ended.
class JobReasons : public Form1Test {
protected:
    // Wsc.URL is set to the page address so that each job's log line starts with it, which every
    // expected entry below relies on.
    void SetUp() override
    {
        Form1Test::SetUp();
        Wsc.URL = page;
    }

    // The line without its time stamp.
    std::string lastEntry() const
    {
        // Returns an empty string when the log has no lines yet.
        const auto lines = logLines();
        if (lines.empty())
            return {};
        // A line is a time stamp, a tab, then tab-separated fields; if there is no tab, find
        // returns npos, npos + 1 wraps to 0, and the whole line comes back.
        return lines.back().substr(lines.back().find('\t') + 1);
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
};

TEST_F(JobReasons, AFailedDownloadSaysWhyInTheLogAndTheTooltip)
{
    pageArrives("Song");
    // The read-complete record is built by hand; the Error status takes the failure path, and its
    // Description becomes both the tooltip and the last log field.
    AsyncProperty failed;
    failed.PropertyName = downloaded("Song.flv");
    failed.StatusCode = ReadStatus::Error;
    failed.Description = "Connection closed after 100 of 5000 bytes";
    emit facility.AsyncReadComplete(failed);

    EXPECT_EQ(SB1.SimpleText(), "Download failed");
    EXPECT_EQ(SB1.toolTip, "Connection closed after 100 of 5000 bytes");
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Song.flv") +
                               "\tDownload failed\tConnection closed after 100 of 5000 bytes");
}

TEST_F(JobReasons, AFailedConversionSaysWhyInTheLogAndTheTooltip)
{
    // The converter exits with 1 after writing one line to stderr, and the test expects that line
    // as the reason.
    installConverter(1, "echo 'Invalid data found when processing input' >&2");
    startConversion("Bad");
    tickUntilComplete();

    EXPECT_EQ(SB1.SimpleText(), "Conversion failed");
    EXPECT_EQ(SB1.toolTip, "Invalid data found when processing input");
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Bad.flv") +
                               "\tConversion failed\tInvalid data found when processing input");
}

TEST_F(JobReasons, AConvertedJobIsLoggedWithItsMp3AndClearsTheReason)
{
    // An old reason is seeded so that the test proves a successful conversion clears it, rather
    // than only never setting it.
    SB1.setToolTipText("an earlier failure");
    installConverter();
    startConversion("Good");
    tickUntilComplete();

    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "");
    // The log holds exactly one line, so the converted job is logged once, at its end.
    EXPECT_EQ(logLines().size(), 1U);
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Good.mp3") + "\tConverted\t");
}

TEST_F(JobReasons, ALogThatCannotBeWrittenSaysSoInTheTooltip)
{
    // A plain file sits where the log's folder should go, so the log write fails; the tooltip then
    // adds a second line that names log.path() after the job's own reason.
    writeFile(stateFolder.file("drevolk"), "a file where the log's folder should be");
    pageArrives("Song");
    emit downYouTube.DownloadError(downloaded("Song.flv"), "Connection reset");

    EXPECT_EQ(SB1.SimpleText(), "Download failed");
    EXPECT_EQ(SB1.toolTip, "Connection reset\nThe job log " + log.path() + " could not be written");
}

TEST_F(JobReasons, TheConverterIsHandedTheTitleAndThePageToTagTheMp3With)
{
    // The shell command writes the two environment variables it receives, one per line, into a
    // file that the test reads back byte for byte.
    installConverter(0, "printf '%s\\n%s\\n' \"$DREVOLK_MP3_TITLE\" \"$DREVOLK_MP3_SOURCE\" > '" +
                            appFolder.file("handed") + "'");
    // "\xE9" is a byte above ASCII, which checks that the title reaches the environment, the file
    // name and the log unchanged.
    startConversion("Caf\xE9 Song");
    tickUntilComplete();

    std::ifstream handed(appFolder.file("handed"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(handed), {}),
              "Caf\xE9 Song\n" + page + "\n");
    EXPECT_EQ(SB1.toolTip, "");
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Caf\xE9 Song.mp3") + "\tConverted\t");
}

TEST_F(JobReasons, AnMp3ThatCannotCarryItsTitleIsKeptAndSaysWhy)
{
    const std::string why = "The MP3 carries no title: it could not be read as an MP3";
    // The converter exits with 0 and writes two stderr lines; the test expects only the final line
    // as the reason, not the progress line before it.
    installConverter(0, "echo 'size=1kB time=00:00:01.00' >&2\necho '" + why + "' >&2");
    startConversion("Odd");
    tickUntilComplete();

    // The MP3 is kept and the .flv is removed, even though a reason is reported.
    EXPECT_TRUE(std::filesystem::exists(downloaded("Odd.mp3")));
    EXPECT_FALSE(std::filesystem::exists(downloaded("Odd.flv")));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, why);
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Odd.mp3") + "\tConverted\t" + why);
}

} // namespace
} // namespace drevolk::test
