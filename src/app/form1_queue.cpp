// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "app/job_files.h"
#include "app/progress_text.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "parse/watch_page.h"

#include <algorithm>

namespace drevolk {

void Form1::Add2DownQue(const std::string& URL, const std::string& SaveFile,
                        const std::string& Description, const std::string& watchPage)
{
    // Only a job whose page has arrived is listed.
    if (!line_.runs(JobStage::Page))
        return;
    // A "/" in the very last place does not count.
    if (URL.size() < 2)
        return;
    const auto slash = URL.rfind('/', URL.size() - 2);
    if (slash == std::string::npos)
        return;
    const std::string key = URL.substr(slash + 1);
    JobRow* row = lstDownload_.Add(key, Description);
    if (row == nullptr)
        return;
    row->SubItems[1] = key;
    row->SubItems[2] = "Waiting";
    // The name is chosen once, now: the read, the converter and the log all use this path. A job
    // taken up keeps the name it had, under which its kept bytes are found.
    const std::string& kept = line_.running()->flvPath;
    const std::string flvPath =
        !kept.empty() ? kept
                      : jobFlvPath(state_.DownloadFolder,
                                   jobFileName(SaveFile, ExtractVideoId(URL)), watchPage);
    row->flvPath = flvPath;
    row->mp3Path = mp3PathFor(flvPath);
    row->watchPage = watchPage;
    line_.listFiles(flvPath, Description);
    moveJob(JobStage::Download);
    DownloadYT(URL, flvPath);
}

void Form1::DownloadYT(const std::string& URL, const std::string& FileName)
{
    const std::uint64_t job = line_.runningId();
    DownYouTube_.BeginDownload(URL, FileName);
    // A read that was refused raises no event of its own: its "Warning" box was all. The job
    // ends here, unless it ended while that box was up.
    const auto& tracked = DownYouTube_.SaveFiles();
    if (line_.runningId() == job && line_.runs(JobStage::Download) &&
        std::find(tracked.begin(), tracked.end(), FileName) == tracked.end()) {
        controls_.command1.setPicture(Picture::Command1off);
        endJob(JobEnd::DownloadFailed, "The download could not be started");
    }
}

void Form1::DownYouTube_DownloadProgress(std::int64_t CurBytes, std::int64_t MaxBytes,
                                         const std::string& /*SaveFile*/)
{
    if (!line_.runs(JobStage::Download))
        return;
    endNetworkWait();
    state_.MyMaxBytes = MaxBytes;
    updatepb(CurBytes);
    const auto text = rowProgressText(CurBytes, MaxBytes);
    if (!text)
        return;
    const int rows = lstDownload_.Count();
    for (int i = 1; i <= rows; ++i)
        lstDownload_.Item(i).SubItems[2] = *text;
}

void Form1::updatepb(std::int64_t CurBytes)
{
    controls_.pb1.setMax(state_.MyMaxBytes);
    controls_.pb1.setValue(CurBytes);
    if (const auto text = barProgressText(CurBytes, state_.MyMaxBytes))
        controls_.pb1.setText(*text);
}

void Form1::DownYouTube_DownloadError(const std::string& SaveFile, const std::string& detail)
{
    const int index = lstDownload_.IndexOfFlv(SaveFile);
    if (index == 0 || !line_.runs(JobStage::Download))
        return;
    lstDownload_.Item(index).SubItems[2] = "Error";
    if (arrivingJob_ && arrivingJob_->flvPath == SaveFile)
        dropArrivingEncode();
    controls_.command1.setPicture(Picture::Command1off);
    endJob(JobEnd::DownloadFailed, detail);
}

void Form1::DownYouTube_DownloadComplete(std::int64_t /*MaxBytes*/, const std::string& SaveFile)
{
    if (!line_.runs(JobStage::Download) || lstDownload_.IndexOfFlv(SaveFile) == 0)
        return;
    // The encode's source ends here, and only here: the file is whole.
    if (AVC1_ && arrivingJob_ && arrivingJob_->flvPath == SaveFile)
        AVC1_->InputWhole();
    moveJob(JobStage::Box);
    boxThenConvert(SaveFile);
}

void Form1::boxThenConvert(const std::string& SaveFile)
{
    const std::uint64_t job = line_.runningId();
    showBox("Download completed. Saving in MP3 format...", MessageStyle::Information, "Drevolk");
    controls_.command1.setPicture(Picture::Command1off);
    controls_.command1.Refresh();
    // Cancelled, or the program left, while the box was open: the job is over, or kept at its
    // box; its download stays where it is.
    if (line_.runningId() != job || leaving_)
        return;
    startConversion(SaveFile);
}

void Form1::startConversion(const std::string& SaveFile)
{
    moveJob(JobStage::Conversion);
    state_.IsConverting = true;
    std::string formatType = "MP3 Sound(MP3)";
    ConvertFLV(formatType, SaveFile);
    controls_.pb1.setValue(0);
}

void Form1::DownYouTube_DownloadArriving(const std::string& SaveFile, int stagedFd,
                                         std::int64_t bytes, std::uint32_t restarts)
{
    const int index = lstDownload_.IndexOfFlv(SaveFile);
    if (line_.runs(JobStage::Download) && index != 0)
        endNetworkWait();
    if (!AVC1_ || !line_.runs(JobStage::Download) || index == 0)
        return;
    // A file that started over is a new source: the encode of the old bytes goes.
    if (!arrivingJob_ || arrivingJob_->flvPath != SaveFile || arrivingJob_->restarts != restarts) {
        dropArrivingEncode();
        arrivingJob_ = ArrivingJob{SaveFile, restarts};
        setMp3Settings(lstDownload_.Item(index));
        // One that cannot start leaves the conversion to the box's close, as before.
        AVC1_->EncodeArriving(true, stagedFd);
    }
    AVC1_->InputArrived(bytes);
}

// CANCEL follows the running job's stage, which the end of the manager's reads does not change.
void Form1::DownYouTube_DownloadAllComplete(const std::vector<std::string>& /*FileNotDownload*/) {}

} // namespace drevolk
