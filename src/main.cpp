#include "app/controls/drevolk_application.h"
#include "app/controls/termination_signals.h"
#include "command_line_options.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    if (const auto status = drevolk::answerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    drevolk::TerminationSignals termination;
    QObject::connect(&termination, &drevolk::TerminationSignals::received,
                     &drevolk::closeWindowsAndQuit);
    // Matches drevolk.desktop, so the desktop shows the program's icon for its window.
    QGuiApplication::setDesktopFileName(QStringLiteral("drevolk"));
    const std::string appFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    drevolk::DrevolkApplication program(appFolder);
    program.window().form().Form_Load();
    return app.exec();
}
