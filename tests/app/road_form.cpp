// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/road_form.h"

#include "convert/avc.h"

#include <QProcess>
#include <QSignalSpy>
#include <filesystem>

namespace drevolk::test {

std::string runProgram(const QString& program, const QStringList& arguments)
{
    // A program that does not finish within 60 seconds, or does not start, still returns whatever
    // it printed so far, possibly nothing.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

void makeFlv(const std::string& path, int frequency, int seconds)
{
    const QString duration = QString::number(seconds);
    // -shortest ends the file with the shorter of the tone and the picture, both `seconds` long,
    // and writes FLV video with MP3 sound.
    runProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(duration),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("color=size=64x64:rate=10:duration=") + duration,
                QStringLiteral("-c:v"), QStringLiteral("flv"), QStringLiteral("-c:a"),
                QStringLiteral("libmp3lame"), QStringLiteral("-shortest"),
                QString::fromStdString(path)});
}

// `form` is declared last in RoadForm, so every member it borrows is built before it.
RoadForm::RoadForm()
    : form(controls.lend(time1, Timer1, messageBox, eventPump), components.lend(),
           {appFolder.path(), DownloadFolders::besideProgram(appFolder.path()), log, store})
{
    // The converter is copied into the program folder before Form_Load, so the window finds it
    // when it starts.
    copyConverterInto(appFolder.path());
    form.Form_Load();
}

bool RoadForm::runJob(const std::string& address)
{
    controls.txturl.setText(address);
    form.command1_Click();
    // The spy watches the AVC1 that exists after the click; wait gives false if Complete does not
    // come within 60 seconds.
    QSignalSpy completes(form.AVC1(), &AVC::Complete);
    return completes.wait(60000);
}

std::string RoadForm::downloaded(const std::string& name) const
{
    // An empty name gives the folder itself with a trailing slash, which is how namesIn is handed
    // the folder.
    return appFolder.file("Downloaded Files/" + name);
}

} // namespace drevolk::test
