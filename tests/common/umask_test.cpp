// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/umask.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace drevolk::test {
namespace {

TEST(Umask, IsReadAsSetAndStaysSet)
{
    // umask sets a mask and returns the old one, so this call saves the caller's mask for the end
    // and also starts from 022.
    const mode_t before = ::umask(022);
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}, mode_t{0777}}) {
        ::umask(mask);
        EXPECT_EQ(currentUmask(), mask) << std::oct << mask;
        // Setting the same mask again returns the current one, which shows that currentUmask left
        // it as it was set.
        EXPECT_EQ(::umask(mask), mask) << "reading changed the mask";
    }
    ::umask(before);
}

} // namespace
} // namespace drevolk::test
