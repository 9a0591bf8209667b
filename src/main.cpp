// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/drevolk_application.h"
#include "app/controls/termination_signals.h"
#include "app/controls/toolkit_messages.h"
#include "command_line_options.h"
#include "instance/instance_claim.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    const drevolk::CommandLine commandLine = drevolk::readCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;
    drevolk::InstanceClaim instance = drevolk::claimWindow(commandLine.address);
    if (const auto status = instance.exitStatus())
        return *status;
    instance.letGoOnEveryWayOut();
    drevolk::ToolkitMessages toolkitMessages([&instance] { instance.letGo(); });
    // The toolkit reads none of the arguments: an address is never taken for one of its options.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    toolkitMessages.windowToolkitStarted();
    drevolk::TerminationSignals termination;
    QObject::connect(&termination, &drevolk::TerminationSignals::received,
                     &drevolk::closeWindowsAndQuit);
    // Matches drevolk.desktop, so the desktop shows the program's icon for its window.
    QGuiApplication::setDesktopFileName(QStringLiteral("drevolk"));
    const std::string programFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    drevolk::DrevolkApplication program(programFolder, instance.takeListeningSocket());
    program.start(commandLine.address);
    return app.exec();
}
