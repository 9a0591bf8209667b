// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"

namespace drevolk::test {

// A timer that ticks only when the test says so, and only while enabled, as a real one would.
class ManualTimer : public Timer {
public:
    void setInterval(int milliseconds) override { interval_ = milliseconds; }
    int interval() const override { return interval_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

    // Returns whether a tick was delivered.
    bool tick()
    {
        if (!enabled_)
            return false;
        emit Tick();
        return true;
    }

private:
    int interval_ = 0;
    bool enabled_ = false;
};

} // namespace drevolk::test
