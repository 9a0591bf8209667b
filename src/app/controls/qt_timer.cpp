// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/qt_timer.h"

namespace drevolk {

QtTimer::QtTimer(QObject* parent) : Timer(parent)
{
    // A coarse timer may fire late by a twentieth of its interval; the converter's end should be
    // seen within one interval.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
}

void QtTimer::setEnabled(bool enabled)
{
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

} // namespace drevolk
