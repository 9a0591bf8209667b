// SPDX-License-Identifier: GPL-3.0-or-later
// The window while its running job waits for the network.
#include "form1_fixture.h"

#include <QCoreApplication>

namespace drevolk::test {
namespace {

using WaitingForTheNetwork = Form1Test;

const std::string Waiting = "Waiting for the network...";

// In either stage that reaches the site, the status line says the job waits, and why, and says
// again what it said once bytes flow.
TEST_F(WaitingForTheNetwork, TheStatusLineSaysSoUntilBytesFlowAgain)
{
    struct Stage {
        const char* name;
        std::function<void()> start;
        std::function<void()> wait;
        std::function<void()> flow;
        std::string flowing;
    };
    const std::string flv = downloaded("Song.flv");
    const std::vector<Stage> stages = {
        {"page", [this] { fetch(); },
         [this] { emit Wsc.waitingForNetwork("Connection refused by the server", 4000); },
         [this] { emit Wsc.ProgressChanged(10); },
         "Please Wait... Receiving YouTube Data ... 10 Bytes Received Of: "},
        {"download", [this] { pageArrives("Song"); },
         [&] { emit downYouTube.DownloadWaiting(flv, "Connection refused by the server", 4000); },
         [&] { emit downYouTube.DownloadProgress(10, 100, flv); }, "Downloading"},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        stage.start();
        const std::size_t linesBefore = logLines().size();
        const std::string before = SB1.SimpleText();
        stage.wait();
        EXPECT_EQ(SB1.SimpleText(), Waiting);
        EXPECT_NE(SB1.toolTip.find("Connection refused by the server\nNext try at "),
                  std::string::npos)
            << SB1.toolTip;
        EXPECT_TRUE(cmdCancel.isEnabled());
        stage.wait();
        EXPECT_EQ(SB1.SimpleText(), Waiting);
        EXPECT_TRUE(form.jobRuns());
        EXPECT_TRUE(messageBox.shown.empty());
        EXPECT_EQ(logLines().size(), linesBefore);

        stage.flow();
        EXPECT_EQ(SB1.SimpleText(), stage.flowing) << "before the wait it said " << before;
        EXPECT_EQ(SB1.toolTip, "");
        form.cmdCancel_Click();
    }
}

// The line waits with its job; CANCEL ends the waiting job at once, and the next one takes its
// turn and waits the same way.
TEST_F(WaitingForTheNetwork, TheLineWaitsWithItsJobUntilCancel)
{
    const std::string watch = "http://www.youtube.com/watch?v=";
    fetch(watch + "first");
    emit Wsc.waitingForNetwork("No route", 1000);
    EXPECT_EQ(form.takeAddress(watch + "second"), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.jobLine().running()->address, watch + "first");
    EXPECT_EQ(form.jobLine().waiting().size(), 1u);

    form.cmdCancel_Click();
    QCoreApplication::processEvents();
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find(watch + "first\t\tCancelled\t"), std::string::npos)
        << logLines()[0];
    ASSERT_NE(form.jobLine().running(), nullptr);
    EXPECT_EQ(form.jobLine().running()->address, watch + "second");
    EXPECT_EQ(Wsc.URL, watch + "second");
    EXPECT_NE(SB1.SimpleText(), Waiting) << "the earlier job's wait is not this one's";

    emit Wsc.waitingForNetwork("No route", 1000);
    EXPECT_EQ(SB1.SimpleText(), Waiting);
    EXPECT_TRUE(messageBox.shown.empty());
}

} // namespace
} // namespace drevolk::test
