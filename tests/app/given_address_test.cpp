// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

using GivenAddress = Form1Test;

const std::string watch = "http://www.youtube.com/watch?v=abc";

TEST_F(GivenAddress, StartsAsAClickOnDownloadWould)
{
    form.takeAddress("http://youtube.com/watch?v=abc");

    EXPECT_EQ(txturl.text(), watch);
    EXPECT_EQ(Wsc.URL, watch);
    EXPECT_EQ(SB1.SimpleText(), "Downloading");
    EXPECT_EQ(command1.picture(), Picture::command1on);
    EXPECT_TRUE(messageBox.shown.empty());
}

TEST_F(GivenAddress, ThatIsNotAWatchPageGetsTheSameBox)
{
    form.takeAddress("https://www.youtube.com/watch?v=abc");

    EXPECT_EQ(Wsc.URL, "");
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].text, "Not a valid YouTube Address");
    EXPECT_EQ(messageBox.shown[0].title, "Error");
}

TEST_F(GivenAddress, AStartedAddressIsResetAtItsJobsEndAsATypedOneIs)
{
    installConverter();
    form.takeAddress(watch);
    startConversion("Mine");
    tickUntilComplete();
    EXPECT_EQ(txturl.text(), "http://");
}

} // namespace
} // namespace drevolk::test
