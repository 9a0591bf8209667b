// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/box_answerer.h"
#include "app/recording_opener.h"
#include "app/shown_window.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// What the window tells assistive technology, read through Qt's accessibility interfaces, the
// same ones its bridge to the desktop reads.
class AccessibleWindow : public ShownWindow {
protected:
    // Returns the accessibility interface Qt gives for the widget.
    static QAccessibleInterface* of(QWidget& control)
    {
        return QAccessible::queryAccessibleInterface(&control);
    }
};

// Each case gives a control, the role and name it must show, and whether it offers a press action.
// The control must also be a child of the window's own interface. The last case is whatever widget
// lies at point (10, 94), which must be a graphic with an empty name.
TEST_F(AccessibleWindow, EachControlIsFoundInTheWindowByItsRoleAndName)
{
    struct Case {
        QWidget& control;
        QAccessible::Role role;
        const char* name;
        bool pressable;
    };
    const Case cases[] = {
        {window.txturl(), QAccessible::EditableText, "Video address", false},
        {window.command1(), QAccessible::Button, "Download", true},
        {window.cmdCancel(), QAccessible::Button, "Cancel", true},
        {window.Command5(), QAccessible::Button, "Open the download folder", true},
        {window.Image3(), QAccessible::Link, "Drevolk home page", true},
        {window.Image2(), QAccessible::Button, "Minimise", true},
        {window.Image1(), QAccessible::Button, "Quit", true},
        {window.pb1(), QAccessible::ProgressBar, "Progress", false},
        {window.SB1(), QAccessible::StatusBar, "Ready", false},
        {*window.childAt(10, 94), QAccessible::Graphic, "", false},
    };
    QAccessibleInterface* const whole = of(window);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->role(), QAccessible::Window);
    EXPECT_EQ(whole->text(QAccessible::Name), QStringLiteral("Drevolk"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* const control = of(c.control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->role(), c.role);
        EXPECT_EQ(control->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_GE(whole->indexOfChild(control), 0) << "not reached from the window";
        const QAccessibleActionInterface* const actions = control->actionInterface();
        // A press counts as offered only when the control has an action interface and that
        // interface lists the press action.
        const bool offersPress =
            actions != nullptr &&
            actions->actionNames().contains(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(offersPress, c.pressable);
    }
}

// The press actions of OPEN and the home-page image must reach the desktop opener just as clicks
// do.
TEST_F(AccessibleWindow, ThePressActionDoesWhatAClickDoesAndNothingWhileDisabled)
{
    RecordingOpener opener;
    const QString press = QAccessibleActionInterface::pressAction();
    of(window.Command5())->actionInterface()->doAction(press);
    of(window.Image3())->actionInterface()->doAction(press);
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.folders(1).size(), 1);
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl(QStringLiteral("http://www.drevolk.org/"))});

    // An address is typed through the text interface, and DOWNLOAD pressed through its action.
    BoxAnswerer boxes;
    QAccessibleEditableTextInterface* const address = of(window.txturl())->editableTextInterface();
    ASSERT_NE(address, nullptr);
    // Replacing from 0 to the current text's length swaps the whole field for the new text.
    address->replaceText(0, int(window.txturl().text().size()), QStringLiteral("not an address"));
    EXPECT_EQ(window.txturl().textBytes(), "not an address");
    window.command1().setEnabled(false);
    of(window.command1())->actionInterface()->doAction(press);
    // A press on a disabled DOWNLOAD must do nothing, so no box appears.
    EXPECT_TRUE(boxes.texts.isEmpty()) << "a disabled DOWNLOAD was pressed";
    window.command1().setEnabled(true);
    of(window.command1())->actionInterface()->doAction(press);
    // The enabled press returns before its box is shown. The box text is therefore checked as
    // empty first, then waited for for up to 5000.
    EXPECT_TRUE(boxes.texts.isEmpty()) << "the press returns before the box it leads to";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("Not a valid YouTube Address")});
}

// Whether a change is announced shows only on a desktop's accessibility bus: the end-to-end test
// listens there.
TEST_F(AccessibleWindow, TheBarExposesItsValueAndTheStatusLineItsText)
{
    // With a maximum of 2000 and a value of 500, the value interface must report 500 within 0 to
    // 2000. The Value text is the bar's own "25 %" as set, not a figure worked out from the
    // numbers.
    window.pb1().setMax(2000);
    window.pb1().setValue(500);
    window.pb1().setText("25 %");
    window.SB1().setSimpleText("Downloading");

    QAccessibleInterface* const bar = of(window.pb1());
    QAccessibleValueInterface* const value = bar->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 500.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 2000.0);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(bar->text(QAccessible::Value), QStringLiteral("25 %"));
    EXPECT_EQ(of(window.SB1())->text(QAccessible::Name), QStringLiteral("Downloading"));
}

} // namespace
} // namespace drevolk::test
