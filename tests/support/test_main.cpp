// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QTemporaryDir>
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
    // Each test keeps its line of jobs and its job log apart: a job one test's window leaves
    // kept would otherwise be taken up by the window of the next, run beside it or after it.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
