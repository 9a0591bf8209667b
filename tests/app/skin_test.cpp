#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

using SkinnedWindow = Form1Test;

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
    EXPECT_EQ(command1.refreshes, 2);
    EXPECT_EQ(window.refreshes, 2);
}

TEST_F(SkinnedWindow, HoverPicturesLastUntilTheNextTick)
{
    form.Image1_MouseMove();
    EXPECT_EQ(Image1.picture(), Picture::imxon);
    EXPECT_TRUE(form.state().xon);
    form.Image2_MouseMove();
    EXPECT_EQ(Image2.picture(), Picture::imdashon);

    time1.tick();
    EXPECT_EQ(Image1.picture(), Picture::imxoff);
    EXPECT_EQ(Image2.picture(), Picture::imdashoff);
    EXPECT_FALSE(form.state().xon);
    EXPECT_FALSE(form.state().dashon);
    EXPECT_EQ(Image1.refreshes, 1);

    time1.tick();
    EXPECT_EQ(Image1.refreshes, 1) << "an image that is not lit is left alone";
    form.Image1_MouseMove();
    EXPECT_EQ(Image1.picture(), Picture::imxon);
}

TEST_F(SkinnedWindow, DragsOnlyWithTheLeftButtonAlone)
{
    form.Form_MouseMove(false);
    EXPECT_EQ(window.drags, 0);
    form.Form_MouseMove(true);
    EXPECT_EQ(window.drags, 1);
}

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
