#include "app/controls/drevolk_application.h"
#include "command_line_options.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    if (const auto status = drevolk::answerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // Matches drevolk.desktop, so the desktop shows the program's icon for its window.
    QGuiApplication::setDesktopFileName(QStringLiteral("drevolk"));
    const std::string programFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    drevolk::DrevolkApplication program(programFolder);
    program.start();
    return app.exec();
}
