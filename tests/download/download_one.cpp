// SPDX-License-Identifier: GPL-3.0-or-later
// download-one URL FILE: downloads one address to one file as the program does, printing each event
// of the download manager on its own line as it happens, and why a download failed. Exits 0 when
// the file was saved, 1 when the download failed, 2 when it could not start.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

void printLine(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class PrintedMessageBox : public drevolk::MessageBox {
public:
    void show(const std::string& text, drevolk::MessageStyle, const std::string& title) override
    {
        printLine("box " + title + ": " + text);
        shown = true;
    }
    bool shown = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: download-one URL FILE\n");
        return 2;
    }
    drevolk::CurlAsyncRead facility;
    PrintedMessageBox messages;
    drevolk::DownYouTube downloader(facility, messages);
    drevolk::test::recordEvents(downloader, printLine);
    QObject::connect(
        &downloader, &drevolk::DownYouTube::DownloadError, &app,
        [](const std::string&, const std::string& why) { printLine("reason " + why); });
    QObject::connect(&downloader, &drevolk::DownYouTube::DownloadAllComplete, &app,
                     [](const std::vector<std::string>& failed) {
                         QCoreApplication::exit(failed.size() > 1 ? 1 : 0);
                     });
    downloader.BeginDownload(argv[1], argv[2]);
    if (messages.shown)
        return 2;
    return QCoreApplication::exec();
}
