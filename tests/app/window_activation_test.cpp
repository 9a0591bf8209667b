// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/window_activation.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// startupTime returns the number after the last "_TIME" mark, and words after the digits are
// allowed. It returns 0 when there is no mark, no digits after it, or digits that do not fit in 32
// bits: 4294967295 is kept, 4294967296 gives 0.
TEST(StartupTime, IsTheNumberAfterTheLastTimeMark)
{
    struct Case {
        const char* id;
        std::uint32_t time;
    };
    const Case cases[] = {
        {"openbox-123-host-xterm-0_TIME48822", 48822},
        {"host;1700000000;12345;678_TIME4294967295", 4294967295U},
        {"a_TIME1_TIME2", 2},
        {"_TIME77 trailing words", 77},
        {"no mark at all", 0},
        {"ends in the mark_TIME", 0},
        {"_TIME not a number", 0},
        {"_TIME4294967296", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startupTime(c.id), c.time) << c.id;
}

} // namespace
} // namespace drevolk::test
