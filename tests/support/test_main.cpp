// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets one application object, so sockets, timers and widgets work as in the
// program.
int main(int argc, char** argv)
{
    // Headless unless told otherwise: the build lists the tests by running this without their
    // environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps where it was left in the user's config folder. Tests keep no place: each
    // window opens where a first start would, and nothing is written into the user's own folder.
    qputenv("XDG_CONFIG_HOME", "/dev/null/drevolk-tests");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
