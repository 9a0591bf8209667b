// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/event_log.h"

namespace drevolk::test {

// Each lambda holds its own copy of sink, so the caller's function object may go out of scope.
// Using downloader as the context object drops the connections when it is destroyed.
void recordEvents(DownYouTube& downloader, std::function<void(const std::string&)> sink)
{
    QObject::connect(&downloader, &DownYouTube::DownloadProgress, &downloader,
                     [sink](std::int64_t cur, std::int64_t max, const std::string& file) {
                         sink("progress " + std::to_string(cur) + "/" + std::to_string(max) + " " +
                              file);
                     });
    // The lambda takes only the file argument, so the failure reason that DownloadError also
    // carries is not recorded here.
    QObject::connect(&downloader, &DownYouTube::DownloadError, &downloader,
                     [sink](const std::string& file) { sink("error " + file); });
    QObject::connect(&downloader, &DownYouTube::DownloadComplete, &downloader,
                     [sink](std::int64_t max, const std::string& file) {
                         sink("complete " + std::to_string(max) + " " + file);
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadAllComplete, &downloader,
                     [sink](const std::vector<std::string>& files) {
                         std::string line = "all-complete(";
                         // {"a","b"} gives "all-complete(a,b)", and an empty list gives
                         // "all-complete()".
                         for (std::size_t i = 0; i < files.size(); ++i)
                             line += (i ? "," : "") + files[i];
                         sink(line + ")");
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadWaiting, &downloader,
                     [sink](const std::string& file, const std::string& reason, std::int64_t) {
                         sink("waiting " + file + ": " + reason);
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadStage, &downloader,
                     [sink](const std::string& stage) { sink("stage " + stage); });
}

void recordEvents(DownYouTube& downloader, std::vector<std::string>& log)
{
    // log is captured by reference, so it must outlive the downloader's connections.
    recordEvents(downloader, [&log](const std::string& line) { log.push_back(line); });
}

} // namespace drevolk::test
