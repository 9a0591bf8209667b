// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/drevolk_application.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

TEST(Window, StartsWithEveryControlInItsPlace)
{
    TempFolder appFolder;
    DrevolkApplication program(appFolder.path());
    program.start();
    MainWindow& window = program.window();

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Drevolk"));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(400, 280));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);

    struct Place {
        QWidget& control;
        QRect rect;
    };
    const Place places[] = {
        {window.txturl(), {8, 56, 265, 19}},      {window.pb1(), {24, 86, 353, 16}},
        {window.command1(), {201, 106, 199, 48}}, {window.cmdCancel(), {157, 151, 207, 48}},
        {window.Command5(), {120, 192, 205, 54}}, {window.Image2(), {320, 24, 34, 35}},
        {window.Image1(), {360, 24, 34, 35}},     {window.Image3(), {224, 248, 177, 33}},
    };
    for (const auto& place : places) {
        EXPECT_EQ(place.control.geometry(), place.rect) << place.control.metaObject()->className();
        EXPECT_TRUE(place.control.isVisible());
    }
    EXPECT_EQ(window.SB1().geometry().bottom(), window.rect().bottom());
    EXPECT_EQ(window.SB1().geometry().width(), 400);

    EXPECT_EQ(window.txturl().textBytes(), "http://");
    EXPECT_EQ(window.SB1().SimpleText(), "Ready");
    EXPECT_EQ(window.pb1().text(), QStringLiteral("0 %"));
    EXPECT_EQ(window.pb1().value(), 0);
    EXPECT_EQ(window.command1().picture(), Picture::Command1off);
    EXPECT_EQ(window.cmdCancel().picture(), Picture::cmdCanceloff);
    EXPECT_EQ(window.Command5().picture(), Picture::Command5off);
    EXPECT_EQ(window.Image1().picture(), Picture::imxoff);
    EXPECT_EQ(window.Image2().picture(), Picture::imdashoff);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(25, 31, 243));
    EXPECT_EQ(window.Image3().cursor().shape(), Qt::WhatsThisCursor);
}

} // namespace
} // namespace drevolk::test
