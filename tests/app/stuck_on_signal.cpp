// SPDX-License-Identifier: GPL-3.0-or-later
// stuck_on_signal: a program whose orderly end never finishes. Says "ready" once its signals are
// caught and "ending" when the first has come, then hangs.
#include "app/controls/termination_signals.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    drevolk::TerminationSignals termination;
    QObject::connect(&termination, &drevolk::TerminationSignals::received, [] {
        std::puts("ending");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
