// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/controls/drevolk_application.h"
#include "support/temp_folder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {

// The real program's window, offscreen, shown in a temporary application folder of its own.
class ShownWindow : public ::testing::Test {
protected:
    ShownWindow() : program(appFolder.path()), window(program.window()) {}

    void SetUp() override
    {
        program.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    TempFolder appFolder;
    DrevolkApplication program;
    MainWindow& window;
};

} // namespace drevolk::test
