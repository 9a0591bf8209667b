// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

using AddressEntry = Form1Test;

TEST_F(AddressEntry, TidiesChecksAndFetchesTheAddress)
{
    // The text typed into the box, what the box holds after DOWNLOAD, and whether a page fetch
    // starts.
    struct Case {
        std::string typed;
        std::string tidied;
        bool accepted;
    };
    const std::string watch = "http://www.youtube.com/watch?v=abc";
    const Case cases[] = {
        {"http://" + watch, watch, true},
        // One pass over three schemes leaves two; the prefix is still found inside.
        {"http://http://" + watch, "http://" + watch, true},
        {"http://youtube.com/watch?v=abc", watch, true},
        {"http://YOUTUBE.COM/watch?v=abc", "http://YOUTUBE.COM/watch?v=abc", false},
        {"HTTP://WWW.YOUTUBE.COM/WATCH?V=ABC", "HTTP://WWW.YOUTUBE.COM/WATCH?V=ABC", true},
        {"look here " + watch, "look here " + watch, true},
        {"https://www.youtube.com/watch?v=abc", "https://www.youtube.com/watch?v=abc", false},
        {"www.youtube.com/watch?v=abc", "www.youtube.com/watch?v=abc", false},
        {"http://www.youtube.com/user/abc", "http://www.youtube.com/user/abc", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The job of the case before ends: each case starts idle.
        form.cmdCancel_Click();
        messageBox.shown.clear();
        Wsc.URL.clear();
        SB1.setSimpleText("Ready");
        txturl.setText(c.typed);

        // DOWNLOAD. Its picture shows pressed whether or not the address is accepted.
        form.command1_Click();

        EXPECT_EQ(command1.picture(), Picture::command1on);
        EXPECT_EQ(txturl.text(), c.tidied);
        if (c.accepted) {
            EXPECT_EQ(Wsc.URL, c.tidied);
            EXPECT_EQ(SB1.SimpleText(), "Downloading");
            EXPECT_TRUE(messageBox.shown.empty());
        }
        else {
            EXPECT_EQ(Wsc.URL, "");
            EXPECT_EQ(SB1.SimpleText(), "Ready");
            ASSERT_EQ(messageBox.shown.size(), 1u);
            EXPECT_EQ(messageBox.shown[0].text, "Not a valid YouTube Address");
            EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Critical);
            EXPECT_EQ(messageBox.shown[0].title, "Error");
        }
    }
}

TEST_F(AddressEntry, AStartedJobClearsTheDetailOfTheLastOne)
{
    // A refused address leaves the last job's detail in the tooltip; only a job that really starts
    // clears it.
    SB1.setToolTipText("Connection refused");
    txturl.setText("https://www.youtube.com/watch?v=abc");
    form.command1_Click();
    EXPECT_EQ(SB1.toolTip, "Connection refused") << "no job started";

    txturl.setText("http://www.youtube.com/watch?v=abc");
    form.command1_Click();
    EXPECT_EQ(SB1.toolTip, "");
}

} // namespace
} // namespace drevolk::test
