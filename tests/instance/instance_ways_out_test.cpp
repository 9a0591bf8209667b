// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"
#include "instance/instance_claim.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using namespace std::chrono_literals;

// The window's own program ends in many ways; each that runs its code takes the socket and the
// lock file with it, and the next start is the window whatever was left.
TEST(InstanceWaysOut, EveryWayOutThatRunsTheProgramsCodeTakesTheSocketAndLockWithIt)
{
    const struct {
        const char* way;
        bool namesLeft;
    } cases[] = {
        {"return", false},
        {"exit", false},
        {"at-once", false},
        {"killed", true},
        // A child of the window is not the window: its exit() takes nothing away.
        {"child-exits", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        TempFolder folder;
        QProcess window;
        window.start(QString::fromStdString(binaryFolder() + "/leaving_window"),
                     {QString::fromStdString(folder.path()), QString::fromLatin1(c.way)});
        ASSERT_TRUE(window.waitForFinished(20000));
        EXPECT_EQ(window.readAllStandardOutput(), "serving\n");
        EXPECT_EQ(window.exitStatus() == QProcess::CrashExit, c.namesLeft);
        EXPECT_EQ(std::filesystem::exists(folder.file("drevolk.socket")), c.namesLeft);
        EXPECT_EQ(std::filesystem::exists(folder.file("drevolk.lock")), c.namesLeft);

        const InstanceClaim next =
            InstanceClaim::claim(folder.path(), handOverMessage(std::nullopt), 1s);
        EXPECT_EQ(next.outcome(), InstanceClaim::Outcome::Serving);
    }
}

} // namespace
} // namespace drevolk::test
