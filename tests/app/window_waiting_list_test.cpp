// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/waiting_list.h"
#include "app/shown_window.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

std::string watch(const std::string& id)
{
    return "http://www.youtube.com/watch?v=" + id;
}

// The count opens the list, by mouse or keyboard. Nothing here lets the event loop run, so no job
// starts and the line holds still.
TEST_F(ShownWindow, TheCountOpensTheWaitingJobsWhereTheyAreRemoved)
{
    for (const char* id : {"a", "b", "c"})
        ASSERT_EQ(window.form().takeAddress(watch(id)), std::nullopt);
    QPushButton& count = window.SB1().secondPanel();
    ASSERT_TRUE(count.isVisible());
    EXPECT_EQ(count.focusPolicy(), Qt::TabFocus);
    QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(&count);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->role(), QAccessible::Button);
    EXPECT_EQ(seen->text(QAccessible::Name), QStringLiteral("3 waiting"));

    count.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&count, Qt::Key_Space);
    auto* list = window.findChild<WaitingList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->jobs().count(), 3);
    EXPECT_EQ(list->jobs().item(2)->text().toStdString(), watch("c"));
    EXPECT_FALSE(list->removeButton().isEnabled()) << "nothing is selected yet";

    list->jobs().setCurrentRow(1);
    QTest::keyClick(&list->jobs(), Qt::Key_Delete);
    ASSERT_EQ(list->jobs().count(), 2);
    EXPECT_EQ(list->jobs().item(1)->text().toStdString(), watch("c"));
    EXPECT_EQ(window.form().jobLine().waiting().size(), 2U);
    EXPECT_EQ(count.text(), QStringLiteral("2 waiting"));

    list->removeAllButton().click();
    EXPECT_EQ(list->jobs().count(), 0);
    EXPECT_TRUE(window.form().jobLine().waiting().empty());
    EXPECT_TRUE(count.isHidden());
    EXPECT_FALSE(list->removeAllButton().isEnabled());

    count.click();
    EXPECT_EQ(window.findChildren<WaitingList*>().size(), 1) << "one list, brought forward";
    QApplication::processEvents();
    EXPECT_FALSE(window.form().jobRuns());
}

} // namespace
} // namespace drevolk::test
