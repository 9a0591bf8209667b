#include "app/controls/main_window.h"
#include "command_line_options.h"
#include "common/app_folder.h"
#include "common/job_log.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv)
{
    if (const auto status = drevolk::answerCommandLine(argc, argv))
        return *status;
    QApplication app(argc, argv);
    // Matches drevolk.desktop, so the desktop shows the program's icon for its window.
    QGuiApplication::setDesktopFileName(QStringLiteral("drevolk"));
    const std::string appFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    drevolk::JobLog jobLog(drevolk::JobLog::defaultPath());
    drevolk::MainWindow window(appFolder);
    window.form().setUserDownloadFolder(drevolk::userDownloadFolder());
    window.form().setJobLog(&jobLog);
    window.form().Form_Load();
    return app.exec();
}
