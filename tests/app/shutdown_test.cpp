// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"
#include "convert/process_probe.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

using Shutdown = Form1Test;

TEST_F(Shutdown, RemovesThePreviewFileAndReleasesTheEngine)
{
    writeFile(downloaded("preview.tmp"));
    form.Form_QueryUnload();
    form.Form_Unload();
    EXPECT_FALSE(fs::exists(downloaded("preview.tmp")));
    EXPECT_EQ(form.AVC1(), nullptr);

    form.Form_QueryUnload();
    form.Form_Unload();
}

// The program leaves during a conversion: the converter is ended with the helper it started and
// collected, no MP3 appears, the FLV stays, and the job's log line says so.
class LeavingDuringAConversion : public Form1Test {
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        Wsc.URL = page;
    }

    void leave(const std::function<void()>& how)
    {
        const std::string pidFile = appFolder.file("pid");
        const std::string helperFile = appFolder.file("helper");
        installConverter(0, "(sleep 600) & echo $! > '" + helperFile + ".part'; mv '" + helperFile +
                                ".part' '" + helperFile + "'\necho $$ > '" + pidFile +
                                ".part'; mv '" + pidFile + ".part' '" + pidFile +
                                "'\nexec sleep 600");
        startConversion("Song");
        const auto converter = waitForPid(pidFile);
        const auto helper = waitForPid(helperFile);
        ASSERT_TRUE(converter && helper);

        how();

        EXPECT_TRUE(processGone(*converter)) << "the converter was ended and collected";
        EXPECT_TRUE(waitUntil([&] { return processEnded(*helper); }, 1000))
            << "the converter's helper still runs";
        EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
        EXPECT_FALSE(fs::exists(downloaded("Song.mp3")));
        EXPECT_EQ(completes, 0);
        const std::vector<std::string> lines = logLines();
        ASSERT_EQ(lines.size(), 1U) << "one line for the one job";
        EXPECT_EQ(lines[0].substr(lines[0].find('\t') + 1),
                  page + "\t" + downloaded("Song.flv") +
                      "\tInterrupted\tThe program was closed during the conversion");
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
};

TEST_F(LeavingDuringAConversion, ByClosingTheWindow)
{
    leave([this] {
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    EXPECT_EQ(form.AVC1(), nullptr);
}

TEST_F(LeavingDuringAConversion, ByTheCloseImage)
{
    leave([this] { form.Image1_Click(); });
    EXPECT_TRUE(window.ended);
}

TEST_F(LeavingDuringAConversion, AfterTheUserCancelledItLeavesNoSecondLine)
{
    installConverter(0, "exec sleep 600");
    startConversion("Song");
    form.cmdCancel_Click();
    const auto lines = [this] {
        std::ifstream file(log.path());
        int count = 0;
        for (std::string line; std::getline(file, line);)
            ++count;
        return count;
    };
    const int afterCancel = lines();
    form.Form_QueryUnload();
    form.Form_Unload();
    EXPECT_EQ(lines(), afterCancel);
    EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
}

// The program leaves while the "Drevolk" box announces a finished download: the job ends with its
// line and its FLV, and no conversion starts when the box goes.
class LeavingWithTheBoxUp : public Form1Test {
protected:
    void leaveDuringTheBox(const std::function<void()>& how)
    {
        Wsc.URL = page;
        installConverter();
        messageBox.whileShown = [&](const RecordingMessageBox::Shown& box) {
            if (box.title == "Drevolk")
                how();
        };
        startConversion("Song");
        EXPECT_FALSE(form.state().IsConverting) << "a conversion was started after the box";
        EXPECT_EQ(form.lstDownload().Count(), 0);
        EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
        EXPECT_FALSE(fs::exists(downloaded("Song.mp3")));
    }

    std::string lineFor(const std::string& outcomeAndDetail) const
    {
        return page + "\t" + downloaded("Song.flv") + "\t" + outcomeAndDetail;
    }
    std::vector<std::string> linesWithoutTime() const
    {
        std::vector<std::string> lines = logLines();
        for (std::string& line : lines)
            line.erase(0, line.find('\t') + 1);
        return lines;
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
    const std::string interrupted =
        "Interrupted\tThe program was closed before the conversion began";
};

TEST_F(LeavingWithTheBoxUp, ByClosingTheWindow)
{
    leaveDuringTheBox([this] {
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    EXPECT_EQ(linesWithoutTime(), std::vector<std::string>{lineFor(interrupted)});
}

TEST_F(LeavingWithTheBoxUp, ByTheCloseImage)
{
    leaveDuringTheBox([this] { form.Image1_Click(); });
    EXPECT_TRUE(window.ended);
    EXPECT_EQ(linesWithoutTime(), std::vector<std::string>{lineFor(interrupted)});
}

TEST_F(LeavingWithTheBoxUp, AfterTheUserCancelledLeavesOnlyTheCancel)
{
    leaveDuringTheBox([this] {
        form.cmdCancel_Click();
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    EXPECT_EQ(linesWithoutTime(), std::vector<std::string>{lineFor("Cancelled\t")});
}

} // namespace
} // namespace drevolk::test
