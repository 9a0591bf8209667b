// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include "support/silent_mp3.h"

#include <QElapsedTimer>
#include <QThread>
#include <filesystem>
#include <fstream>

namespace drevolk::test {
namespace {

// Turns names into paths in the application folder. With no names, or for a portable copy, jobs go
// beside the program with these paths to fall back on; an installed program with names uses
// forUser.
DownloadFolders downloadFoldersOf(const TempFolder& appFolder,
                                  const std::vector<std::string>& userFolders, bool installed)
{
    std::vector<std::string> folders;
    for (const std::string& name : userFolders)
        folders.push_back(appFolder.file(name));
    // E.g. the plain fixture gives besideProgram with no fallback, InstalledProgram gives forUser
    // with two folders, ReadOnlyPortableCopy gives besideProgram with one.
    if (folders.empty() || !installed)
        return DownloadFolders::besideProgram(appFolder.path(), folders);
    return DownloadFolders::forUser(folders);
}

} // namespace

// Members start in the header's order, so the socket, facility, log and store all exist before
// Wsc, downYouTube and form are built from them.
Form1Test::Form1Test(const std::vector<std::string>& userFolders, bool installed)
    : Wsc(socket), downYouTube(facility, messageBox),
      form(lend(time1, Timer1, messageBox, eventPump), Form1Components{Wsc, downYouTube, launcher},
           {appFolder.path(), downloadFoldersOf(appFolder, userFolders, installed), log, store})
{
    // The box's starting text, which a finished job puts back.
    txturl.setText("http://");
}

void Form1Test::SetUp()
{
    // The conversion engine exists only after Form_Load; its Complete signal bumps `completes`,
    // which tickUntilComplete waits on.
    form.Form_Load();
    ASSERT_NE(form.AVC1(), nullptr);
    QObject::connect(form.AVC1(), &AVC::Complete, form.AVC1(), [this] { ++completes; });
}

void Form1Test::installConverter(int status, const std::string& extra)
{
    writeFile(appFolder.file("made.mp3"), silentMp3());
    const std::string path = appFolder.file("avf.dll");
    // The loop leaves the last argument in `last`, and the ready MP3 is copied there; `extra` runs
    // first and `status` becomes the exit code.
    std::ofstream(path) << "#!/bin/sh\n"
                        << extra << "\nfor a; do last=$a; done\n"
                        << "cat '" << appFolder.file("made.mp3") << "' > \"$last\"\nexit " << status
                        << "\n";
    // Sets the file to owner read, write and execute only, so it can be run as a script.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void Form1Test::fetch(const std::string& address)
{
    txturl.setText(address);
    form.command1_Click();
}

void Form1Test::pageArrives(const std::string& title, const std::string& params)
{
    // A page only counts for a job that waits for it: one is started when none does.
    if (!form.jobLine().runs(JobStage::Page))
        fetch(Wsc.URL.empty() ? "http://www.youtube.com/watch?v=" + title : Wsc.URL);
    // The page carries the title after "YouTube - " and `params` after video_id=.
    Wsc.filedata =
        "<html><title>YouTube - " + title + "</title>&video_id=" + params + "&title=x</html>";
    emit Wsc.RequestComplete();
}

void Form1Test::startConversion(const std::string& title)
{
    pageArrives(title);
    // The downloaded file must exist before the download manager reports it finished.
    writeFile(downloaded(title + ".flv"));
    emit downYouTube.DownloadComplete(1, downloaded(title + ".flv"));
}

void Form1Test::tickUntilComplete()
{
    QElapsedTimer clock;
    clock.start();
    // Counts only ends after this call, ticking every 20 ms for up to twenty seconds; the failing
    // ASSERT returns from this helper alone.
    const int before = completes;
    while (completes == before && clock.elapsed() < 20000) {
        Timer1.tick();
        QThread::msleep(20);
    }
    ASSERT_GT(completes, before) << "the converter never ended";
}

void Form1Test::writeFile(const std::string& path, const std::string& content)
{
    // Binary so the bytes go in unchanged; any earlier content is replaced.
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> Form1Test::logLines() const
{
    // A log not yet written gives no lines.
    std::ifstream file(log.path());
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

} // namespace drevolk::test
