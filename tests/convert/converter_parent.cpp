// SPDX-License-Identifier: GPL-3.0-or-later
// converter_parent CONVERTER...: stands in for the program. Starts CONVERTER as the program starts
// its converter, and then runs until it is killed.
#include "convert/posix_process_launcher.h"

#include <QCoreApplication>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    drevolk::PosixProcessLauncher launcher;
    const auto converter = launcher.start(std::vector<std::string>(argv + 1, argv + argc), {});
    if (!converter)
        return 1;
    return QCoreApplication::exec();
}
