// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"
#include "convert/process_probe.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

using Shutdown = Form1Test;

// A preview file is written into the download folder before the unload, so its absence afterwards
// shows that Form_QueryUnload then Form_Unload removed it, and AVC1 returning nullptr shows the
// engine was let go.
TEST_F(Shutdown, RemovesThePreviewFileAndReleasesTheEngine)
{
    writeFile(downloaded("preview.tmp"));
    form.Form_QueryUnload();
    form.Form_Unload();
    EXPECT_FALSE(fs::exists(downloaded("preview.tmp")));
    EXPECT_EQ(form.AVC1(), nullptr);

    // A second unload on a form that has already released its engine and removed its file must
    // still run through without failing the test.
    form.Form_QueryUnload();
    form.Form_Unload();
}

// What the line on disk keeps: address, stage and FLV of each job.
std::vector<std::tuple<std::string, int, std::string>> keptIn(LineStore& store)
{
    // Each kept job becomes one tuple of address, stage as an int and FLV path, so a test can
    // compare the whole line on disk with a single EXPECT_EQ.
    std::vector<std::tuple<std::string, int, std::string>> kept;
    for (const KeptJob& job : store.takeUp())
        kept.emplace_back(job.address, job.stage, job.flvPath);
    return kept;
}

// The program leaves during a conversion: the converter is ended with the helper it started and
// collected, no MP3 appears, the FLV stays, and the job is kept for the next start, unlogged.
class LeavingDuringAConversion : public Form1Test {
protected:
    // The fetched address is set to page before each test, and it is the address keptIn must later
    // report for the kept job.
    void SetUp() override
    {
        Form1Test::SetUp();
        Wsc.URL = page;
    }

    // The converter script runs a background sleep as its helper and writes the helper's pid, then
    // writes its own pid with $$. It then replaces itself with sleep through exec, so the pid in
    // pidFile stays the converter's. Each number is written to a .part file and renamed into
    // place, so waitForPid never reads a half-written pid.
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
        // Both pids must be known before leaving, or the process checks below would have nothing
        // to look at.
        ASSERT_TRUE(converter && helper);

        how();

        // The converter must be gone, which means ended and also collected. The helper only has to
        // end, within the 1000 given to waitUntil.
        EXPECT_TRUE(processGone(*converter)) << "the converter was ended and collected";
        EXPECT_TRUE(waitUntil([&] { return processEnded(*helper); }, 1000))
            << "the converter's helper still runs";
        EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
        EXPECT_FALSE(fs::exists(downloaded("Song.mp3")));
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(logLines(), std::vector<std::string>{});
        // The stage is cast to int because keptIn stores it that way; the job is kept at the
        // conversion stage with the FLV it was converting.
        const int conversion = static_cast<int>(JobStage::Conversion);
        EXPECT_EQ(keptIn(store), (std::vector<std::tuple<std::string, int, std::string>>{
                                     {page, conversion, downloaded("Song.flv")}}));
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
};

// Closing the window runs the same query-then-unload pair as Shutdown, and it must also release
// the engine.
TEST_F(LeavingDuringAConversion, ByClosingTheWindow)
{
    leave([this] {
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    EXPECT_EQ(form.AVC1(), nullptr);
}

// The close image ends the window rather than unloading the form, so only window.ended is checked
// on top of what leave checks.
TEST_F(LeavingDuringAConversion, ByTheCloseImage)
{
    leave([this] { form.Image1_Click(); });
    EXPECT_TRUE(window.ended);
}

// Here the converter is only a sleep with no helper. Its cancel writes the log line, and leaving
// afterwards must add none.
TEST_F(LeavingDuringAConversion, AfterTheUserCancelledItLeavesNoSecondLine)
{
    installConverter(0, "exec sleep 600");
    startConversion("Song");
    form.cmdCancel_Click();
    // The log file is reopened on each call, so each count reflects the file as it stands at that
    // moment.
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

// The program leaves while the "Drevolk" box announces a finished download: the job is kept at its
// box with its FLV, unlogged, and no conversion starts when the box goes.
class LeavingWithTheBoxUp : public Form1Test {
protected:
    // The callback runs while a message box is shown during startConversion. Only the box titled
    // "Drevolk" triggers the leaving, so the program goes while that box is up and before any
    // conversion could begin after it.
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
        EXPECT_TRUE(fs::exists(downloaded("Song.flv")));
        EXPECT_FALSE(fs::exists(downloaded("Song.mp3")));
    }

    // Builds the expected log line without its time: page, FLV path, then the outcome and its
    // detail, separated by tabs.
    std::string lineFor(const std::string& outcomeAndDetail) const
    {
        return page + "\t" + downloaded("Song.flv") + "\t" + outcomeAndDetail;
    }
    // Each line loses everything up to and including its first tab, so "T\tA\tB" becomes "A\tB". A
    // line with no tab stays whole, because npos + 1 wraps to 0 and erase(0, 0) removes nothing.
    std::vector<std::string> linesWithoutTime() const
    {
        std::vector<std::string> lines = logLines();
        for (std::string& line : lines)
            line.erase(0, line.find('\t') + 1);
        return lines;
    }

    // Leaving during the box logs nothing and keeps exactly one job, at the Box stage, with its
    // FLV.
    void expectKeptAtTheBox()
    {
        EXPECT_EQ(linesWithoutTime(), std::vector<std::string>{});
        const int box = static_cast<int>(JobStage::Box);
        EXPECT_EQ(keptIn(store), (std::vector<std::tuple<std::string, int, std::string>>{
                                     {page, box, downloaded("Song.flv")}}));
    }

    const std::string page = "http://www.youtube.com/watch?v=abc123";
};

TEST_F(LeavingWithTheBoxUp, ByClosingTheWindow)
{
    leaveDuringTheBox([this] {
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    expectKeptAtTheBox();
}

TEST_F(LeavingWithTheBoxUp, ByTheCloseImage)
{
    leaveDuringTheBox([this] { form.Image1_Click(); });
    EXPECT_TRUE(window.ended);
    expectKeptAtTheBox();
}

// When the user cancels before leaving, the cancel is logged and the job is no longer kept, so the
// next start has nothing to take up.
TEST_F(LeavingWithTheBoxUp, AfterTheUserCancelledLeavesOnlyTheCancel)
{
    leaveDuringTheBox([this] {
        form.cmdCancel_Click();
        form.Form_QueryUnload();
        form.Form_Unload();
    });
    // "Cancelled\t" ends in a tab, so the expected line has an empty detail after the outcome.
    EXPECT_EQ(linesWithoutTime(), std::vector<std::string>{lineFor("Cancelled\t")});
    EXPECT_TRUE(keptIn(store).empty());
}

} // namespace
} // namespace drevolk::test
