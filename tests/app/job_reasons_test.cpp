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
    void SetUp() override
    {
        Form1Test::SetUp();
        Wsc.URL = page;
    }

    // The line without its time stamp.
    std::string lastEntry() const
    {
        const auto lines = logLines();
        if (lines.empty())
            return {};
        return lines.back().substr(lines.back().find('\t') + 1);
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
};

TEST_F(JobReasons, AFailedDownloadSaysWhyInTheLogAndTheTooltip)
{
    pageArrives("Song");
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
    SB1.setToolTipText("an earlier failure");
    installConverter();
    startConversion("Good");
    tickUntilComplete();

    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB1.toolTip, "");
    EXPECT_EQ(logLines().size(), 1U);
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Good.mp3") + "\tConverted\t");
}

TEST_F(JobReasons, ALogThatCannotBeWrittenSaysSoInTheTooltip)
{
    writeFile(stateFolder.file("drevolk"), "a file where the log's folder should be");
    pageArrives("Song");
    emit downYouTube.DownloadError(downloaded("Song.flv"), "Connection reset");

    EXPECT_EQ(SB1.SimpleText(), "Download failed");
    EXPECT_EQ(SB1.toolTip, "Connection reset\nThe job log " + log.path() + " could not be written");
}

TEST_F(JobReasons, TheMp3CarriesItsTitleAndItsPage)
{
    installConverter();
    startConversion("Caf\xE9 Song");
    tickUntilComplete();

    std::ifstream mp3(downloaded("Caf\xE9 Song.mp3"), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(mp3), {}};
    EXPECT_EQ(content.rfind(std::string("ID3\x04\x00", 5), 0), 0U) << "an ID3v2.4 tag first";
    EXPECT_NE(content.find("TIT2"), std::string::npos);
    EXPECT_NE(content.find("Caf\xE9 Song"), std::string::npos);
    EXPECT_NE(content.find("WOAS"), std::string::npos);
    EXPECT_NE(content.find(page), std::string::npos);
    EXPECT_EQ(SB1.toolTip, "");
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Caf\xE9 Song.mp3") + "\tConverted\t");
}

TEST_F(JobReasons, AnMp3ThatCannotCarryItsTitleIsKeptAsItIs)
{
    installConverter(0, "for a; do last=$a; done\nprintf 'not audio' > \"$last\"\nexit 0");
    startConversion("Odd");
    tickUntilComplete();

    std::ifstream mp3(downloaded("Odd.mp3"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mp3), {}), "not audio");
    EXPECT_FALSE(std::filesystem::exists(downloaded("Odd.flv")));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    const std::string why = "The MP3 carries no title: it could not be read as an MP3";
    EXPECT_EQ(SB1.toolTip, why);
    EXPECT_EQ(lastEntry(), page + "\t" + downloaded("Odd.mp3") + "\tConverted\t" + why);
}

} // namespace
} // namespace drevolk::test
