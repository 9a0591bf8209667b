// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/line_view.h"
#include "common/job_log.h"
#include "store/line_store.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {
namespace {

// Address 0 is for the running job, and 1 to n are for the jobs waiting behind it.
std::string watch(int n)
{
    return "http://www.youtube.com/watch?v=" + std::to_string(n);
}

// A line on a store of its own: a job running at `stage`, when given, and `waiting` behind it.
struct LineAt {
    // With a stage given, address 0 is added, started and moved to that stage before the waiting
    // ones are added, so those queue behind it.
    explicit LineAt(std::optional<JobStage> stage, int waiting = 0)
    {
        if (stage) {
            line.add(watch(0));
            line.startNext();
            line.moveTo(*stage);
        }
        for (int i = 1; i <= waiting; ++i)
            line.add(watch(i));
    }

    // Members are built in declaration order: the folder, then the log in it, then the store using
    // the log, then the line using the store.
    TempFolder folder;
    JobLog log{folder.file("jobs.log")};
    LineStore store{folder.file("line.db"), log};
    // The end callback ignores every ending, because these tests only read the view.
    JobLine line{store, [](const Job&, JobEnd, const std::string&, const std::string&) {}};
};

struct ViewCase {
    std::optional<JobStage> stage;
    std::string note;
    bool command1Enabled;
    bool cmdCancelEnabled;
    std::string status;
};

TEST(LineView, ButtonsAndStatusFollowTheRunningJobsStage)
{
    // With no running job the status is the note as given, even when empty; an empty note in Page,
    // Download or Box gives "Downloading"; Download and Box disable command1; Conversion disables
    // both buttons.
    const ViewCase cases[] = {
        {std::nullopt, "Ready", true, true, "Ready"},
        {std::nullopt, "Download failed", true, true, "Download failed"},
        {std::nullopt, "", true, true, ""},
        {JobStage::Page, "", true, true, "Downloading"},
        {JobStage::Page, "YouTube Video Info Received", true, true, "YouTube Video Info Received"},
        {JobStage::Download, "", false, true, "Downloading"},
        {JobStage::Box, "", false, true, "Downloading"},
        {JobStage::Conversion, "", false, false, ConversionStatusText},
    };
    for (const ViewCase& c : cases) {
        const LineAt at(c.stage);
        const LineView view = lineView(at.line, c.note);
        // The stage is printed as its int to label a failing row.
        const std::string name = c.stage ? std::to_string(static_cast<int>(*c.stage)) : "none";
        EXPECT_EQ(view.command1Enabled, c.command1Enabled) << name;
        EXPECT_EQ(view.cmdCancelEnabled, c.cmdCancelEnabled) << name;
        EXPECT_EQ(view.status, c.status) << name << " with note '" << c.note << "'";
    }
}

TEST(LineView, TheCountListsTheFirstTenWaitingInTurn)
{
    // A running job with nothing behind it gives an empty count.
    EXPECT_EQ(lineView(LineAt(JobStage::Download).line, "").waitingCount, "");

    const LineView one = lineView(LineAt(JobStage::Download, 1).line, "");
    EXPECT_EQ(one.waitingCount, "1 waiting");
    EXPECT_EQ(one.waitingList, "Waiting, in turn:\n" + watch(1));

    // With twelve waiting, ten are listed in turn and then "and 2 more" covers 12 - 10.
    const LineView many = lineView(LineAt(std::nullopt, 12).line, "");
    EXPECT_EQ(many.waitingCount, "12 waiting");
    std::string listed = "Waiting, in turn:";
    for (int i = 1; i <= 10; ++i)
        listed += "\n" + watch(i);
    EXPECT_EQ(many.waitingList, listed + "\nand 2 more");
}

} // namespace
} // namespace drevolk::test
