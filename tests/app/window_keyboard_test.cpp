// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/box_answerer.h"
#include "app/recording_opener.h"
#include "app/shown_window.h"

#include <QApplication>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// The real window, offscreen and active, driven by keys alone.
class KeyboardWindow : public ShownWindow {
protected:
    // The window is also made active, so that key clicks reach the control that holds the focus.
    void SetUp() override
    {
        ShownWindow::SetUp();
        activate();
    }

    void activate()
    {
        window.showNormal();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    // Sends the key to whichever widget holds the focus at the moment of the call.
    static void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }

    BoxAnswerer boxes;
    // Gives the tests a shorter name for the texts of the boxes that BoxAnswerer has answered.
    QStringList& boxTexts = boxes.texts;
};

// Tabs go through the seven controls in order. The seventh Tab wraps back to the address, because
// order[7 % 7] is order[0]. Shift+Tab from there goes backwards, from Image1 at index 6 down to
// the address at 0.
TEST_F(KeyboardWindow, TabAndShiftTabGoRoundTheControlsAndSkipADisabledOne)
{
    const std::vector<QWidget*> order = {
        &window.txturl(), &window.command1(), &window.cmdCancel(), &window.Command5(),
        &window.Image3(), &window.Image2(),   &window.Image1()};
    window.txturl().setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i <= order.size(); ++i) {
        key(Qt::Key_Tab);
        EXPECT_EQ(focused(), order[i % order.size()]) << "Tab number " << i;
    }
    for (std::size_t i = order.size(); i-- > 0;) {
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), order[i]) << "Shift+Tab to control " << i;
    }

    // With DOWNLOAD disabled, Tab from the address must go straight to CANCEL.
    window.command1().setEnabled(false);
    window.txturl().setFocus(Qt::TabFocusReason);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused(), &window.cmdCancel()) << "the disabled DOWNLOAD was not skipped";
}

// The plain picture of OPEN is grabbed while the address holds the focus. A mouse click opens the
// folder but leaves the focus where it was. Tabbing focus onto OPEN must change more than 200
// pixels, and moving the focus away must bring back the exact plain picture.
TEST_F(KeyboardWindow, OnlyTheControlHoldingTheFocusWearsTheMarkAndAClickGivesNone)
{
    RecordingOpener opener;
    QtPicture& open = window.Command5();
    window.txturl().setFocus(Qt::TabFocusReason);
    const QImage plain = open.grab().toImage();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, open.geometry().center());
    EXPECT_EQ(opener.folders(1).size(), 1);
    EXPECT_EQ(focused(), &window.txturl()) << "a click took the focus";

    open.setFocus(Qt::TabFocusReason);
    const QImage marked = open.grab().toImage();
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            differing += plain.pixel(x, y) != marked.pixel(x, y);
    EXPECT_GT(differing, 200) << "no focus mark drawn";
    window.txturl().setFocus(Qt::TabFocusReason);
    EXPECT_EQ(open.grab().toImage(), plain) << "the mark stayed when the focus left";
}

// Space shows the pressed picture but acts only when it is released. Return and keypad Enter then
// each press once more, for 3 in all. For DOWNLOAD a press is counted as one box for the invalid
// address typed below.
TEST_F(KeyboardWindow, SpaceAndEnterPressTheFocusedControlThroughItsMouseHandlers)
{
    RecordingOpener opener;
    const QUrl homePage(QStringLiteral("http://www.drevolk.org/"));
    struct Case {
        const char* what;
        QtPicture& control;
        // The pressed picture shown while Space is down; None for a control without one.
        Picture pressed;
        std::function<int()> presses;
    };
    const Case cases[] = {
        {"OPEN", window.Command5(), Picture::command5on,
         [&] { return int(opener.folders(0, 0).size()); }},
        {"home page", window.Image3(), Picture::None,
         [&] { return int(opener.urls.count(homePage)); }},
        {"DOWNLOAD", window.command1(), Picture::command1on,
         [&] { return int(boxTexts.count(QStringLiteral("Not a valid YouTube Address"))); }},
    };
    window.txturl().setTextBytes(std::string("not an address"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The window is activated again before each case, so the key events go to the focused
        // control.
        activate();
        c.control.setFocus(Qt::TabFocusReason);
        const Picture released = c.control.picture();
        QTest::keyPress(&c.control, Qt::Key_Space);
        if (c.pressed != Picture::None) {
            EXPECT_EQ(c.control.picture(), c.pressed);
        }
        EXPECT_EQ(c.presses(), 0) << "pressed before Space was let go";
        QTest::keyRelease(&c.control, Qt::Key_Space);
        // A folder is shown by a program of the desktop, which answers in its own time.
        static_cast<void>(QTest::qWaitFor([&] { return c.presses() >= 1; }, 10000));
        EXPECT_EQ(c.presses(), 1);
        // The released picture is checked only for controls that have a pressed one, and not for
        // DOWNLOAD.
        if (c.pressed != Picture::None && &c.control != &window.command1()) {
            EXPECT_EQ(c.control.picture(), released);
        }
        QTest::keyClick(&c.control, Qt::Key_Return);
        QTest::keyClick(&c.control, Qt::Key_Enter, Qt::KeypadModifier);
        static_cast<void>(QTest::qWaitFor([&] { return c.presses() >= 3; }, 10000));
        EXPECT_EQ(c.presses(), 3);
    }

    // Space on the minimise image must minimise the window.
    activate();
    window.Image2().setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    EXPECT_TRUE(window.isMinimized());
}

// With no job running, Escape leaves the typed address alone.
TEST_F(KeyboardWindow, EscapeIsCancelWhileAJobRunsAndNothingOtherwise)
{
    const std::string typed = "http://www.youtube.com/watch?v=typed";
    window.txturl().setTextBytes(typed);
    window.txturl().setFocus(Qt::TabFocusReason);
    key(Qt::Key_Escape);
    EXPECT_EQ(window.txturl().textBytes(), typed) << "Escape cancelled with no job running";

    // A job waiting for its page: CANCEL would end it, and so does Escape.
    ASSERT_EQ(window.form().takeAddress("http://www.youtube.com/watch?v=gone"), std::nullopt);
    // Taking the address starts a job that waits for its page. The test waits for up to 5000 until
    // the form reports it running.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.form().jobRuns(); }, 5000));
    // From the address and from OPEN alike, Escape does nothing while CANCEL is disabled. The
    // focus is left on OPEN for the final Escape.
    for (QWidget* holder :
         {static_cast<QWidget*>(&window.txturl()), static_cast<QWidget*>(&window.Command5())}) {
        holder->setFocus(Qt::TabFocusReason);
        window.cmdCancel().setEnabled(false);
        key(Qt::Key_Escape);
        EXPECT_TRUE(window.form().jobRuns()) << "Escape pressed a disabled CANCEL";
        window.cmdCancel().setEnabled(true);
    }
    key(Qt::Key_Escape);
    EXPECT_FALSE(window.form().jobRuns());
    EXPECT_EQ(window.txturl().textBytes(), "http://") << "not the reset CANCEL does";
    EXPECT_EQ(window.cmdCancel().picture(), Picture::cmdCanceloff);
    EXPECT_TRUE(boxTexts.isEmpty());
}

} // namespace
} // namespace drevolk::test
