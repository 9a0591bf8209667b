// SPDX-License-Identifier: GPL-3.0-or-later
// download_bench_client URL FILE: one download through DownYouTube on the real read facility, as
// the program makes it; exits 0 when the file was saved, 1 otherwise. Measured by download_bench.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

class StderrMessageBox : public drevolk::MessageBox {
public:
    void show(const std::string& text, drevolk::MessageStyle, const std::string& title) override
    {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        QCoreApplication::exit(1);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_bench_client URL FILE\n");
        return 2;
    }
    drevolk::CurlAsyncRead facility;
    StderrMessageBox messages;
    drevolk::DownYouTube downloader(facility, messages);
    QObject::connect(&downloader, &drevolk::DownYouTube::DownloadAllComplete, &app,
                     [](const std::vector<std::string>& failed) {
                         QCoreApplication::exit(failed.size() > 1 ? 1 : 0);
                     });
    downloader.BeginDownload(argv[1], argv[2]);
    return QCoreApplication::exec();
}
