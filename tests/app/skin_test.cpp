// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

using SkinnedWindow = Form1Test;

// Each case pairs a mouse-down and mouse-up handler, called through pointers to members, with the
// image that must show the pressed picture between them and the released one after.
TEST_F(SkinnedWindow, PictureButtonsShowTheirPressedPictureWhileDown)
{
    struct Case {
        void (Form1::*down)();
        void (Form1::*up)();
        HeadlessImage& image;
        Picture pressed;
        Picture released;
    };
    const Case cases[] = {
        {&Form1::command1_MouseDown, &Form1::command1_MouseUp, command1, Picture::command1on,
         Picture::Command1off},
        {&Form1::cmdCancel_MouseDown, &Form1::cmdCancel_MouseUp, cmdCancel, Picture::cmdcancelon,
         Picture::cmdCanceloff},
        {&Form1::Command5_MouseDown, &Form1::Command5_MouseUp, Command5, Picture::command5on,
         Picture::Command5off},
    };
    for (const auto& c : cases) {
        (form.*c.down)();
        EXPECT_EQ(c.image.picture(), c.pressed);
        (form.*c.up)();
        EXPECT_EQ(c.image.picture(), c.released);
    }
    // Across all three cases, command1 is refreshed twice, once for its down and once for its up,
    // and the window twice in total.
    EXPECT_EQ(command1.refreshes, 2);
    EXPECT_EQ(window.refreshes, 2);
}

// A hover lights its image and sets its flag in Form1State. Further movement does not refresh the
// image again. Only time1's tick, every 1500, puts it back and clears the flag, with exactly one
// refresh, and a later tick leaves an unlit image alone.
TEST_F(SkinnedWindow, HoverPicturesLastUntilTheNextTick)
{
    EXPECT_EQ(time1.interval(), 1500);
    EXPECT_TRUE(time1.isEnabled());
    struct Case {
        void (Form1::*move)();
        HeadlessImage& image;
        HeadlessImage& other;
        // A pointer to a bool member of Form1State, which selects xon or dashon for the case.
        bool Form1State::*flag;
        Picture normal;
        Picture lit;
    };
    const Case cases[] = {
        {&Form1::Image1_MouseMove, Image1, Image2, &Form1State::xon, Picture::imxoff,
         Picture::imxon},
        {&Form1::Image2_MouseMove, Image2, Image1, &Form1State::dashon, Picture::imdashoff,
         Picture::imdashon},
    };
    for (const auto& c : cases) {
        const int refreshes = c.image.refreshes;
        const int otherRefreshes = c.other.refreshes;
        (form.*c.move)();
        EXPECT_EQ(c.image.picture(), c.lit);
        EXPECT_TRUE(form.state().*c.flag);
        // More movement, or the mouse gone elsewhere: lit all the same until the tick.
        (form.*c.move)();
        form.Form_MouseMove(false);
        EXPECT_EQ(c.image.picture(), c.lit);
        EXPECT_EQ(c.image.refreshes, refreshes);

        time1.tick();
        EXPECT_EQ(c.image.picture(), c.normal);
        EXPECT_FALSE(form.state().*c.flag);
        EXPECT_EQ(c.image.refreshes, refreshes + 1);
        EXPECT_EQ(c.other.refreshes, otherRefreshes) << "the other image was not lit";

        time1.tick();
        EXPECT_EQ(c.image.refreshes, refreshes + 1) << "an image that is not lit is left alone";
        (form.*c.move)();
        EXPECT_EQ(c.image.picture(), c.lit) << "the next movement lights it again";
        // This tick unlights the image again, so the next case starts from a plain image.
        time1.tick();
    }
}

// The argument to Form_MouseMove tells whether the left button alone is held, and only then does
// the window count a drag.
TEST_F(SkinnedWindow, DragsOnlyWithTheLeftButtonAlone)
{
    form.Form_MouseMove(false);
    EXPECT_EQ(window.drags, 0);
    form.Form_MouseMove(true);
    EXPECT_EQ(window.drags, 1);
}

// Image3_Click and gosite each open the home page once, which gives two recorded URLs.
// Image2_Click and Form_LostFocus each minimise the window, and only Image1_Click ends it.
TEST_F(SkinnedWindow, OpensTheFolderTheHomePageAndEndsOrMinimises)
{
    form.Command5_Click();
    EXPECT_EQ(desktop.folders, std::vector<std::string>{downloadFolder()});
    form.Image3_Click();
    form.gosite();
    EXPECT_EQ(desktop.urls,
              (std::vector<std::string>{"http://www.drevolk.org/", "http://www.drevolk.org/"}));
    form.Image2_Click();
    form.Form_LostFocus();
    EXPECT_EQ(window.minimizes, 2);
    EXPECT_FALSE(window.ended);
    form.Image1_Click();
    EXPECT_TRUE(window.ended);
}

} // namespace
} // namespace drevolk::test
