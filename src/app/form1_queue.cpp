// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "app/job_files.h"
#include "app/progress_text.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "parse/watch_page.h"

namespace drevolk {

void Form1::Add2DownQue(const std::string& URL, const std::string& SaveFile,
                        const std::string& Description, const std::string& watchPage)
{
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
    // The name is chosen once, now: the read, the converter and the log all use this path.
    const std::string flvPath =
        jobFlvPath(state_.DownloadFolder, jobFileName(SaveFile, ExtractVideoId(URL)), watchPage);
    row->flvPath = flvPath;
    row->mp3Path = mp3PathFor(flvPath);
    row->watchPage = watchPage;
    controls_.command1.setEnabled(true);
    DownloadYT(URL, flvPath);
}

void Form1::DownloadYT(const std::string& URL, const std::string& FileName)
{
    // Only the job just queued starts its read: a row listed earlier is already being read.
    DownYouTube_.BeginDownload(URL, FileName);
}

void Form1::DownYouTube_DownloadProgress(std::int64_t CurBytes, std::int64_t MaxBytes,
                                         const std::string& /*SaveFile*/)
{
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
    if (index == 0)
        return;
    lstDownload_.Item(index).SubItems[2] = "Error";
    if (arrivingJob_ && arrivingJob_->flvPath == SaveFile)
        dropArrivingEncode();
    dropFailedJob(index, JobOutcome::DownloadFailed, detail);
}

void Form1::DownYouTube_DownloadComplete(std::int64_t /*MaxBytes*/, const std::string& SaveFile)
{
    const std::uint64_t cancelsBefore = cancels_;
    // The encode's source ends here, and only here: the file is whole.
    if (AVC1_ && arrivingJob_ && arrivingJob_->flvPath == SaveFile)
        AVC1_->InputWhole();
    const int index = lstDownload_.IndexOfFlv(SaveFile);
    announcedJob_ = index != 0 ? lstDownload_.Item(index).Key : std::string();
    controls_.messageBox.show("Download completed. Saving in MP3 format...",
                              MessageStyle::Information, "Drevolk");
    announcedJob_.clear();
    controls_.command1.setPicture(Picture::Command1off);
    controls_.command1.Refresh();
    // Cancelled, or the program left, while the box was open: the job is over, its download stays
    // where it is.
    if (cancels_ != cancelsBefore || leaving_)
        return;
    state_.IsConverting = true;
    std::string formatType = "MP3 Sound(MP3)";
    ConvertFLV(formatType, SaveFile);
    controls_.pb1.setValue(0);
}

void Form1::DownYouTube_DownloadArriving(const std::string& SaveFile, int stagedFd,
                                         std::int64_t bytes, std::uint32_t restarts)
{
    const int index = lstDownload_.IndexOfFlv(SaveFile);
    if (!AVC1_ || state_.IsConverting || index == 0)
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

void Form1::DownYouTube_DownloadAllComplete(const std::vector<std::string>& /*FileNotDownload*/)
{
    controls_.cmdCancel.setEnabled(false);
}

} // namespace drevolk
