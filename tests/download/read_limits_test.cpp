// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds the program downloads with: every other test shortens them, so they are pinned here.
#include "download/read_limits.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

TEST(ReadLimits, DefaultsAreTheProgramsBounds)
{
    using namespace std::chrono_literals;
    using Waits = std::vector<std::chrono::milliseconds>;
    const ReadLimits defaults;
    const struct {
        const char* what;
        Waits actual;
        Waits expected;
    } rows[] = {
        {"connecting", {defaults.connect}, {30s}},
        {"silence", {defaults.silence}, {60s}},
        {"waits before the tries after a cut", defaults.backOff, {1s, 2s, 4s, 8s}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;
    EXPECT_EQ(defaults.maxRedirects, 10);
    EXPECT_TRUE(defaults.addressesOfNames.empty());
    EXPECT_TRUE(defaults.trustedCertificates.empty());
}

} // namespace
} // namespace drevolk::test
