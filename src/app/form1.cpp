// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

#include "common/job_log.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"

#include <filesystem>

namespace drevolk {

Form1::Form1(const Form1Controls& controls, const Form1Components& components, Form1Files files,
             QObject* parent)
    : QObject(parent), controls_(controls), Wsc_(components.Wsc),
      DownYouTube_(components.downYouTube), converterLauncher_(components.converterLauncher),
      appFolder_(std::move(files.appFolder)), downloadFolders_(std::move(files.downloadFolders)),
      jobLog_(files.jobLog)
{
    connect(&Wsc_, &WexwsHTTP::ProgressChanged, this, &Form1::Wsc_ProgressChanged);
    connect(&Wsc_, &WexwsHTTP::RequestComplete, this, &Form1::Wsc_RequestComplete);
    connect(&Wsc_, &WexwsHTTP::httpError, this, &Form1::Wsc_httpError);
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
    controls_.SB1.setSimpleText(text);
}

namespace {

// How the job log names each outcome.
const char* outcomeText(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Converted:
        return "Converted";
    case JobOutcome::DownloadFailed:
        return "Download failed";
    case JobOutcome::ConversionFailed:
        return "Conversion failed";
    case JobOutcome::ConverterNotStarted:
        return "Converter not started";
    case JobOutcome::EngineRefused:
        return "Conversion refused";
    case JobOutcome::Cancelled:
        return "Cancelled";
    case JobOutcome::DroppedByOtherJob:
        return "Stopped by another job";
    case JobOutcome::Interrupted:
        return "Interrupted";
    }
    return "";
}

// What the desktop is told of a job that ended while the user was elsewhere; a failed one with the
// status line's short text.
std::string notificationText(JobOutcome outcome, const JobRow& row, const std::string& status)
{
    const std::string file = std::filesystem::path(row.mp3Path).filename().string();
    if (outcome == JobOutcome::Converted)
        return "MP3 made: " + file;
    std::string text = status;
    if (!file.empty())
        text += ": " + file + " was not made";
    return text;
}

} // namespace

void Form1::noteJobEnd(const std::string& address, const std::string& file,
                       const std::string& outcome, const std::string& detail)
{
    std::string tooltip = detail;
    if (!jobLog_.record(address, file, outcome, detail))
        tooltip += std::string(tooltip.empty() ? "" : "\n") + "The job log " + jobLog_.path() +
                   " could not be written";
    // The status line keeps its fixed texts; why the job ended is one hover away.
    controls_.SB1.setToolTipText(tooltip);
}

void Form1::jobEnded(const JobRow& row, JobOutcome outcome, const std::string& detail)
{
    const std::string& file = outcome == JobOutcome::Converted ? row.mp3Path : row.flvPath;
    noteJobEnd(row.watchPage, file, outcomeText(outcome), detail);
    switch (outcome) {
    case JobOutcome::Converted:
    case JobOutcome::Cancelled:
        SetStatus("Ready");
        break;
    case JobOutcome::DownloadFailed:
    case JobOutcome::ConversionFailed:
        // The log's name of these outcomes is the status line's own text.
        SetStatus(outcomeText(outcome));
        break;
    case JobOutcome::ConverterNotStarted:
    case JobOutcome::EngineRefused:
        // The engine's own text says what failed.
        SetStatus(detail);
        break;
    case JobOutcome::DroppedByOtherJob:
        SetStatus("Download stopped by another job: " + row.Text);
        break;
    case JobOutcome::Interrupted:
        // The window is going away with the program.
        return;
    }
    // A user who cancelled knows already; one working in another window does not.
    if (outcome != JobOutcome::Cancelled && !controls_.window.isActive())
        controls_.notifier.notify(row.Text,
                                  notificationText(outcome, row, controls_.SB1.SimpleText()),
                                  state_.DownloadFolder);
    requestLineMove();
}

void Form1::dropFailedJob(int rowIndex, JobOutcome outcome, const std::string& detail)
{
    const JobRow row = lstDownload_.Item(rowIndex);
    lstDownload_.Remove(rowIndex);
    controls_.command1.setPicture(Picture::Command1off);
    controls_.command1.setEnabled(true);
    jobEnded(row, outcome, detail);
}

void Form1::dropListedJobs(JobOutcome outcome)
{
    dropArrivingEncode();
    while (lstDownload_.Count() > 0) {
        const JobRow row = lstDownload_.Item(1);
        lstDownload_.Remove(1);
        jobEnded(row, outcome, {});
    }
}

} // namespace drevolk
