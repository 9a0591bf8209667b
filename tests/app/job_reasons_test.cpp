#include "app/form1_fixture.h"
#include "common/job_log.h"

#include <fstream>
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
        form.setJobLog(&log);
        Wsc.URL = page;
    }

    std::vector<std::string> logLines() const
    {
        std::ifstream file(log.path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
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
    TempFolder stateFolder;
    JobLog log{stateFolder.file("drevolk/jobs.log")};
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

} // namespace
} // namespace drevolk::test
