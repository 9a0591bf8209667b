// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace drevolk {

// A set alarm; dropping it before it rings keeps it from ringing.
class Alarm {
public:
    virtual ~Alarm() = default;
};

// The time that waiting for the network runs on: the program's runs on the event loop, a test's
// moves only when the test moves it.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
    // Calls `ring` once, from the event loop, when `delay` has passed.
    virtual std::unique_ptr<Alarm> after(std::chrono::milliseconds delay,
                                         std::function<void()> ring) = 0;
};

// The steady clock, with alarms on the event loop's timers.
class SteadyWaitClock : public WaitClock {
public:
    std::chrono::steady_clock::time_point now() const override;
    std::unique_ptr<Alarm> after(std::chrono::milliseconds delay,
                                 std::function<void()> ring) override;
};

} // namespace drevolk
