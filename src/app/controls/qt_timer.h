// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/timer.h"

#include <QTimer>

namespace drevolk {

class QtTimer : public Timer {
    Q_OBJECT
public:
    explicit QtTimer(QObject* parent = nullptr);

    // Passed straight to the QTimer, so the interval is in milliseconds.
    void setInterval(int milliseconds) override { timer_.setInterval(milliseconds); }
    int interval() const override { return timer_.interval(); }
    void setEnabled(bool enabled) override;
    // Enabled means the QTimer is running, so this reads false once the timer stops.
    bool isEnabled() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace drevolk
