// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/reachability.h"
#include "common/wait_clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace drevolk::test {

// A clock that moves only when the test moves it; its alarms ring, in the order they fall due, as
// it passes them.
class FakeWaitClock : public WaitClock {
public:
    std::chrono::steady_clock::time_point now() const override { return now_; }

    std::unique_ptr<Alarm> after(std::chrono::milliseconds delay,
                                 std::function<void()> ring) override
    {
        auto set = std::make_shared<Set>(Set{now_ + delay, std::move(ring)});
        sets_.push_back(set);
        return std::make_unique<Handle>(set);
    }

    // Moves the clock on by `span`, ringing every alarm that falls due on the way.
    void advance(std::chrono::milliseconds span)
    {
        const auto end = now_ + span;
        while (const auto next = nextDue(end)) {
            now_ = next->due;
            next->due = {};
            auto ring = std::move(next->ring);
            ring();
        }
        now_ = end;
    }

    // Alarms set and not yet rung nor dropped.
    std::size_t pending() const
    {
        return static_cast<std::size_t>(
            std::count_if(sets_.begin(), sets_.end(), [](const auto& set) {
                const auto alive = set.lock();
                return alive && alive->ring;
            }));
    }

private:
    struct Set {
        std::chrono::steady_clock::time_point due;
        std::function<void()> ring;
    };
    class Handle : public Alarm {
    public:
        explicit Handle(std::shared_ptr<Set> set) : set_(std::move(set)) {}

    private:
        std::shared_ptr<Set> set_;
    };

    std::shared_ptr<Set> nextDue(std::chrono::steady_clock::time_point end)
    {
        std::shared_ptr<Set> next;
        for (const auto& each : sets_) {
            const auto set = each.lock();
            if (set && set->ring && set->due <= end && (!next || set->due < next->due))
                next = set;
        }
        return next;
    }

    std::chrono::steady_clock::time_point now_{std::chrono::hours(1000)};
    std::vector<std::weak_ptr<Set>> sets_;
};

// A desktop whose network the test says is back.
class FakeReachability : public Reachability {
public:
    void sayNetworkBack() { emit networkBack(); }
};

} // namespace drevolk::test
