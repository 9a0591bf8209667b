// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace drevolk {

// A window timer: ticks on the event loop every interval while enabled. The window lends its timers
// to the logic; tests tick them by hand.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

signals:
    void Tick();
};

} // namespace drevolk
