// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for the network on a clock and a desktop the test moves by hand.
#include "common/contact_failure.h"
#include "common/network_wait.h"
#include "support/fake_wait_clock.h"

#include <gtest/gtest.h>
#include <vector>

namespace drevolk::test {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Each test gets a NetworkWait built on a fake clock and a fake desktop reachability source, and
// nothing moves unless the test advances the clock or announces that the network is back.
class Waiting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every tryAgain is recorded as its offset from start on the fake clock, so tries reads as
        // a schedule of whole seconds rather than real time.
        QObject::connect(&wait, &NetworkWait::tryAgain, [this] {
            tries.push_back(std::chrono::duration_cast<milliseconds>(clock.now() - start));
        });
    }

    // Every try fails to reach the site, until the wait gives up or `span` has passed.
    void failEveryTryFor(milliseconds span)
    {
        const auto end = clock.now() + span;
        // The helper opens with one failure. An ASSERT inside a void helper only leaves the
        // helper, so callers check what it recorded.
        ASSERT_TRUE(wait.wait("no route"));
        while (clock.now() < end) {
            const std::size_t before = tries.size();
            // Moving one second per step puts each try on a whole-second offset, and each try is
            // seen on the step where it falls due.
            clock.advance(1s);
            // A new failure is reported only after a try has actually happened. A false answer
            // from wait means it gave up, and that moment is kept in gaveUpAt.
            if (tries.size() > before && !wait.wait("no route")) {
                gaveUpAt = std::chrono::duration_cast<milliseconds>(clock.now() - start);
                return;
            }
        }
    }

    FakeWaitClock clock;
    FakeReachability desktop;
    NetworkWait wait{clock, desktop};
    // Declared after clock, so clock exists when start is read; wait likewise needs clock and
    // desktop to be declared before it.
    const std::chrono::steady_clock::time_point start = clock.now();
    std::vector<milliseconds> tries;
    std::optional<milliseconds> gaveUpAt;
};

TEST_F(Waiting, BacksOffDoublingUpToAMinuteAndGivesUpOnlyAfterAnHour)
{
    failEveryTryFor(2h);
    ASSERT_GE(tries.size(), 8u);
    const std::vector<milliseconds> first(tries.begin(), tries.begin() + 8);
    // The delay doubles from 1s and is capped at a minute: tries fall at 1, 1+2=3, 3+4=7, 15, 31,
    // 63, then 63+60=123 instead of 63+64, and 183.
    EXPECT_EQ(first, (std::vector<milliseconds>{1s, 3s, 7s, 15s, 31s, 63s, 123s, 183s}));
    for (std::size_t i = 8; i < tries.size(); ++i)
        EXPECT_EQ(tries[i] - tries[i - 1], 60s) << "try " << i;
    ASSERT_TRUE(gaveUpAt.has_value());
    // Giving up comes no earlier than an hour, and within one minute-long step plus one second of
    // ticking after it.
    EXPECT_GE(*gaveUpAt, 1h);
    EXPECT_LT(*gaveUpAt, 1h + 61s);
    EXPECT_FALSE(wait.waiting());
    // Once the wait has given up, no alarm is left on the clock.
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(Waiting, TriesAtOnceWhenTheNetworkIsBackAndGoesOnGrowingIfStillAway)
{
    // Tries fall at 1s, 3s, 7s and 15s, so after 20s the try following the one at 15s is still
    // scheduled for 31s.
    failEveryTryFor(20s);
    const std::size_t before = tries.size();
    ASSERT_TRUE(wait.waiting());
    const milliseconds delay = wait.delay();
    clock.advance(2s);
    // At 22s the returning network brings that try forward to the current moment instead of
    // letting it wait until 31s.
    desktop.sayNetworkBack();
    ASSERT_EQ(tries.size(), before + 1);
    EXPECT_EQ(tries.back(), std::chrono::duration_cast<milliseconds>(clock.now() - start));
    EXPECT_EQ(clock.pending(), 0u) << "the alarm of the try taken early still rings";
    // The network is back, yet the site is still out of reach.
    ASSERT_TRUE(wait.wait("refused"));
    // The early try does not reset the growth: the next failure doubles the delay that was
    // pending.
    EXPECT_EQ(wait.delay(), delay * 2);
    EXPECT_EQ(wait.reason(), "refused");
}

TEST_F(Waiting, NetworkBackWithNoWaitUnderWayTriesNothing)
{
    // With no wait under way the announcement is ignored. Later, after the try at 1s has fired and
    // no new wait was asked for, it is ignored again.
    desktop.sayNetworkBack();
    ASSERT_TRUE(wait.wait("no route"));
    clock.advance(1s);
    desktop.sayNetworkBack();
    EXPECT_EQ(tries, (std::vector<milliseconds>{1s}));
}

TEST_F(Waiting, AnAnswerOrAStopStartsTheNextWaitAfresh)
{
    failEveryTryFor(2min);
    // reached resets the growth, so the next wait begins at a one-second delay.
    wait.reached();
    ASSERT_TRUE(wait.wait("no route"));
    EXPECT_EQ(wait.delay(), 1s);
    // stop cancels the pending try, so advancing two minutes afterwards brings no tryAgain.
    wait.stop();
    EXPECT_FALSE(wait.waiting());
    const std::size_t before = tries.size();
    clock.advance(2min);
    EXPECT_EQ(tries.size(), before);
    ASSERT_TRUE(wait.wait("no route"));
    EXPECT_EQ(wait.delay(), 1s);
}

// Only a break on the way to a site that has not answered waits.
TEST(ContactFailures, OnlyTheWayToASiteThatHasNotAnsweredWaits)
{
    using Break = ContactFailure::Break;
    // Only a site that has not answered waits, and only for the listed breaks. Other never waits,
    // and Lost or Silent after an answer do not wait either.
    const struct {
        Break how;
        bool answered;
        bool waits;
    } cases[] = {
        {Break::NameNotFound, false, true}, {Break::NoRoute, false, true},
        {Break::Refused, false, true},      {Break::ConnectTimedOut, false, true},
        {Break::Lost, false, true},         {Break::Silent, false, true},
        {Break::Other, false, false},       {Break::Lost, true, false},
        {Break::Silent, true, false},       {Break::Other, true, false},
    };
    // The break is printed as its integer value in the failure message.
    for (const auto& each : cases)
        EXPECT_EQ(couldNotReach({each.how, each.answered}), each.waits)
            << static_cast<int>(each.how) << " answered " << each.answered;
}

} // namespace
} // namespace drevolk::test
