// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"

#include <QTimer>

namespace drevolk::bench {

// A real timer on the event loop, as the window lends the engine.
class BenchTimer : public Timer {
public:
    BenchTimer() { connect(&timer_, &QTimer::timeout, this, &Timer::Tick); }
    void setInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
    int interval() const override { return timer_.interval(); }
    void setEnabled(bool enabled) override
    {
        if (enabled)
            timer_.start();
        else
            timer_.stop();
    }
    bool isEnabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace drevolk::bench
