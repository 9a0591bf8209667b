// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QCoreApplication>

namespace drevolk::test {
namespace {

// Builds a watch-page address from a video id; the tests compare waiting addresses and log fields
// against it.
std::string watch(const std::string& id)
{
    return "http://www.youtube.com/watch?v=" + id;
}

class LineRemoval : public Form1Test {
protected:
    void SetUp() override
    {
        Form1Test::SetUp();
        // One fetched job runs, and three addresses queue behind it; setup requires takeAddress to
        // return nullopt for each of them.
        fetch(watch("running"));
        for (const char* id : {"a", "b", "c"})
            ASSERT_EQ(form.takeAddress(watch(id)), std::nullopt);
    }

    std::vector<std::string> waiting() const
    {
        std::vector<std::string> addresses;
        for (const Job& job : form.jobLine().waiting())
            addresses.push_back(job.address);
        return addresses;
    }
};

TEST_F(LineRemoval, ARemovedJobEndsCancelledWithItsLineAndTheOthersKeepTheirTurn)
{
    // The next two calls pass ids that are not waiting: the running job's id, and one past the
    // last waiting id; neither removes a job or writes a log line.
    const std::uint64_t running = form.jobLine().runningId();
    form.removeWaiting(running);
    form.removeWaiting(form.jobLine().waiting().back().id + 1);
    EXPECT_EQ(waiting().size(), 3U) << "only a waiting job is removed";
    EXPECT_TRUE(logLines().empty());

    // Index 1 is "b", the middle one of a, b, c, so a and c keep their order.
    form.removeWaiting(form.jobLine().waiting()[1].id);
    EXPECT_EQ(waiting(), (std::vector<std::string>{watch("a"), watch("c")}));
    EXPECT_EQ(SB1.secondPanel, "2 waiting");
    ASSERT_EQ(logLines().size(), 1U);
    EXPECT_NE(logLines()[0].find(watch("b") + "\t\tCancelled\tRemoved from the line"),
              std::string::npos)
        << logLines()[0];
    EXPECT_EQ(form.jobLine().runningId(), running);
    EXPECT_EQ(form.takeAddress(watch("b")), std::nullopt) << "its address may be given again";
}

TEST_F(LineRemoval, RemovingAllLeavesTheRunningJobAloneAndNothingAfterIt)
{
    form.removeAllWaiting();
    EXPECT_TRUE(waiting().empty());
    EXPECT_EQ(SB1.secondPanel, "");
    ASSERT_EQ(logLines().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(logLines()[i].find(watch(std::string(1, "abc"[i])) + "\t\tCancelled\t"),
                  std::string::npos)
            << logLines()[i];
    ASSERT_TRUE(form.jobRuns());

    form.cmdCancel_Click();
    // Processing events lets the cancelled running job finish ending before jobRuns and the fourth
    // log line are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.jobRuns());
    EXPECT_EQ(logLines().size(), 4U);
}

} // namespace
} // namespace drevolk::test
