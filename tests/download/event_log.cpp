#include "download/event_log.h"

namespace drevolk::test
{

void recordEvents(DownYouTube& downloader, std::vector<std::string>& log)
{
    QObject::connect(&downloader, &DownYouTube::DownloadProgress, &downloader,
                     [&log](std::int64_t cur, std::int64_t max, const std::string& file) {
                         log.push_back("progress " + std::to_string(cur) + "/" +
                                       std::to_string(max) + " " + file);
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadError, &downloader,
                     [&log](const std::string& file) { log.push_back("error " + file); });
    QObject::connect(&downloader, &DownYouTube::DownloadComplete, &downloader,
                     [&log](std::int64_t max, const std::string& file) {
                         log.push_back("complete " + std::to_string(max) + " " + file);
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadAllComplete, &downloader,
                     [&log](const std::vector<std::string>& files) {
                         std::string line = "all-complete(";
                         for (std::size_t i = 0; i < files.size(); ++i)
                             line += (i ? "," : "") + files[i];
                         log.push_back(line + ")");
                     });
    QObject::connect(&downloader, &DownYouTube::DownloadStage, &downloader,
                     [&log](const std::string& stage) { log.push_back("stage " + stage); });
}

} // namespace drevolk::test
