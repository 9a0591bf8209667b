#include "app/controls/qt_timer.h"

namespace drevolk {

QtTimer::QtTimer(QObject* parent) : Timer(parent)
{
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
