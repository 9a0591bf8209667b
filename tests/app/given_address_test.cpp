// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QCoreApplication>

namespace drevolk::test {
namespace {

using GivenAddress = Form1Test;

const std::string watch = "http://www.youtube.com/watch?v=abc";

TEST_F(GivenAddress, StartsFromTheEventLoopAsAClickOnDownloadWould)
{
    // nullopt means accepted; the job itself starts from the event loop, so nothing is fetched
    // yet.
    EXPECT_EQ(form.takeAddress("http://youtube.com/watch?v=abc"), std::nullopt);
    EXPECT_EQ(Wsc.URL, "") << "the one who handed it over has its answer first";
    QCoreApplication::processEvents();

    EXPECT_EQ(txturl.text(), watch);
    EXPECT_EQ(Wsc.URL, watch);
    EXPECT_EQ(SB1.SimpleText(), "Downloading");
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(GivenAddress, ThatIsNotAWatchPageIsRefusedWithTheBoxsWords)
{
    // https, and an address carrying a line break, are both refused before anything is queued, so
    // no job starts, no box shows and nothing is logged.
    for (const char* address : {"https://www.youtube.com/watch?v=abc",
                                "http://www.youtube.com/watch?v=a\r\nHost: elsewhere"})
        EXPECT_EQ(form.takeAddress(address), "Not a valid YouTube Address") << address;
    QCoreApplication::processEvents();

    EXPECT_EQ(Wsc.URL, "");
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_TRUE(messageBox.shown.empty()) << "whoever handed it over is told";
    EXPECT_TRUE(logLines().empty());
}

TEST_F(GivenAddress, AStartedAddressIsResetAtItsJobsEndAsATypedOneIs)
{
    installConverter();
    form.takeAddress(watch);
    QCoreApplication::processEvents();
    startConversion("Mine");
    tickUntilComplete();
    EXPECT_EQ(txturl.text(), "http://");
}

} // namespace
} // namespace drevolk::test
