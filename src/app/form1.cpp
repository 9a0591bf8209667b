// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

#include "common/job_log.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"
#include "store/line_store.h"

#include <filesystem>

namespace drevolk {

Form1::Form1(const Form1Controls& controls, const Form1Components& components, Form1Files files,
             QObject* parent)
    : QObject(parent), controls_(controls), Wsc_(components.Wsc),
      DownYouTube_(components.downYouTube), converterLauncher_(components.converterLauncher),
      appFolder_(std::move(files.appFolder)), downloadFolders_(std::move(files.downloadFolders)),
      jobLog_(files.jobLog), lineStore_(files.lineStore),
      line_(lineStore_, [this](const Job& job, JobEnd end, const std::string& file,
                               const std::string& detail) { noteJobEnd(job, end, file, detail); })
{
    connect(&Wsc_, &WexwsHTTP::ProgressChanged, this, &Form1::Wsc_ProgressChanged);
    connect(&Wsc_, &WexwsHTTP::RequestComplete, this, &Form1::Wsc_RequestComplete);
    connect(&Wsc_, &WexwsHTTP::httpError, this, &Form1::Wsc_httpError);
    connect(&Wsc_, &WexwsHTTP::waitingForNetwork, this, &Form1::Wsc_waitingForNetwork);
    connect(&DownYouTube_, &DownYouTube::DownloadWaiting, this,
            &Form1::DownYouTube_DownloadWaiting);
    connect(&DownYouTube_, &DownYouTube::DownloadProgress, this,
            &Form1::DownYouTube_DownloadProgress);
    connect(&DownYouTube_, &DownYouTube::DownloadError, this, &Form1::DownYouTube_DownloadError);
    connect(&DownYouTube_, &DownYouTube::DownloadComplete, this,
            &Form1::DownYouTube_DownloadComplete);
    connect(&DownYouTube_, &DownYouTube::DownloadAllComplete, this,
            &Form1::DownYouTube_DownloadAllComplete);
    connect(&DownYouTube_, &DownYouTube::DownloadArriving, this,
            &Form1::DownYouTube_DownloadArriving);
    connect(&controls_.time1, &Timer::Tick, this, &Form1::time1_Timer);
}

Form1::~Form1() = default;

void Form1::SetStatus(const std::string& text)
{
    statusNote_ = text;
    drawLine();
}

namespace {

// What the desktop is told of a job that ended while the user was elsewhere; a failed one with the
// status line's short text.
std::string notificationText(JobEnd end, const JobRow& row, const std::string& status)
{
    const std::string file = std::filesystem::path(row.mp3Path).filename().string();
    if (end == JobEnd::Converted)
        return "MP3 made: " + file;
    std::string text = status;
    if (!file.empty())
        text += ": " + file + " was not made";
    return text;
}

} // namespace

void Form1::noteJobEnd(const Job& job, JobEnd end, const std::string& file,
                       const std::string& detail)
{
    std::string tooltip = detail;
    const std::string line = jobLog_.line(job.address, file, jobEndText(end), detail);
    if (!lineStore_.end(static_cast<std::int64_t>(job.id), line))
        tooltip += std::string(tooltip.empty() ? "" : "\n") + "The job log " + jobLog_.path() +
                   " could not be written";
    // The status line keeps its fixed texts; why the job ended is one hover away.
    controls_.SB1.setToolTipText(tooltip);
}

const JobRow* Form1::runningRow() const
{
    return lstDownload_.Count() > 0 ? &lstDownload_.Item(1) : nullptr;
}

void Form1::endJob(JobEnd end, const std::string& detail, const std::string& status)
{
    const Job* job = line_.running();
    // A job the program's end finds is kept for the next start, never ended.
    if (job == nullptr || leaving_)
        return;
    const JobRow row = runningRow() ? *runningRow() : JobRow{.watchPage = job->address};
    while (lstDownload_.Count() > 0)
        lstDownload_.Remove(1);
    // A job that got as far as its download leaves its FLV, or its MP3 once converted.
    const std::string& file = end == JobEnd::Converted ? row.mp3Path : row.flvPath;
    line_.end(end, file, detail);
    switch (end) {
    case JobEnd::Converted:
    case JobEnd::Cancelled:
        SetStatus("Ready");
        break;
    case JobEnd::PageFailed:
        // The box that follows says why.
        SetStatus("");
        break;
    case JobEnd::DownloadFailed:
    case JobEnd::ConversionFailed:
        SetStatus(status.empty() ? jobEndText(end) : status);
        break;
    case JobEnd::NotStarted:
        drawLine();
        return;
    }
    // A user who cancelled knows already; one working in another window does not.
    if (end != JobEnd::Cancelled && end != JobEnd::PageFailed && !controls_.window.isActive())
        controls_.notifier.notify(row.Text, notificationText(end, row, controls_.SB1.SimpleText()),
                                  state_.DownloadFolder);
    requestLineMove();
}

} // namespace drevolk
