#include "app/form1_fixture.h"

#include <filesystem>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

class ConversionHandOff : public Form1Test {
protected:
    void convert(const std::string& title)
    {
        startConversion(title);
        emit downYouTube.DownloadAllComplete({""});
    }
};

TEST_F(ConversionHandOff, ConvertsDeletesTheFlvAndReturnsToReady)
{
    installConverter();
    writeFile(downloaded("preview.tmp"));
    convert("Song");
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("Song.mp3")));
    EXPECT_FALSE(fs::exists(downloaded("Song.flv")));
    EXPECT_FALSE(fs::exists(downloaded("preview.tmp")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(SB2.Caption(), "Done");
    EXPECT_EQ(txturl.text(), "http://");
    EXPECT_EQ(lblTitle.Caption(), "");
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_EQ(form.state().ConversionPhase, 0);
    EXPECT_FALSE(Timer1.isEnabled());
}

TEST_F(ConversionHandOff, CyclesTheConversionTextOnEveryPoll)
{
    installConverter(0, "sleep 30");
    convert("Slow");
    SB1.setSimpleText("Please Wait Downloading");
    const char* expected[] = {"Format Conversion.", "Format Conversion..", "Format Conversion...",
                              "Format Conversion....", "Format Conversion."};
    for (const char* text : expected) {
        Timer1.tick();
        EXPECT_EQ(SB2.Caption(), text);
    }
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], "Downloading");
    form.cmdCancel_Click();
    tickUntilComplete();
}

TEST_F(ConversionHandOff, ADotFlvInTheTitleBecomesDotMp3EverywhereInTheOutput)
{
    installConverter();
    convert("My.flv Clip");
    tickUntilComplete();
    EXPECT_TRUE(fs::exists(downloaded("My.mp3 Clip.mp3")));
    EXPECT_FALSE(fs::exists(downloaded("My.flv Clip.flv")));
}

TEST_F(ConversionHandOff, AFailedConversionKeepsTheFlv)
{
    installConverter(1);
    convert("Fails");
    tickUntilComplete();

    EXPECT_TRUE(fs::exists(downloaded("Fails.flv")));
    EXPECT_EQ(SB1.SimpleText(), "Conversion failed");
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(command1.isEnabled());
}

TEST_F(ConversionHandOff, AMissingConverterIsReportedAndTheJobCanBeTriedAgain)
{
    convert("NoConverter");

    EXPECT_EQ(SB1.SimpleText(), "Unable to locate avf.dll");
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_TRUE(fs::exists(downloaded("NoConverter.flv")));
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(command1.isEnabled());
    EXPECT_FALSE(Timer1.isEnabled());
}

TEST_F(ConversionHandOff, AConverterThatCannotStartIsReported)
{
    writeFile(appFolder.file("avf.dll"), "not a program");
    convert("Unstartable");

    EXPECT_EQ(SB1.SimpleText(), "Unable to start avf.dll");
    EXPECT_TRUE(fs::exists(downloaded("Unstartable.flv")));
    EXPECT_TRUE(command1.isEnabled());
}

} // namespace
} // namespace drevolk::test
