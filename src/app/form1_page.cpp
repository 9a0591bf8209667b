// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "common/settings.h"
#include "fetch/wexws_http.h"
#include "parse/watch_page.h"

namespace drevolk {

// The fetcher's events count only while a job waits for its page: a page fetch left running by
// CANCEL, or the error page after a failed status, ends in nothing.
void Form1::Wsc_ProgressChanged(std::int32_t bytesreceived)
{
    if (!line_.runs(JobStage::Page))
        return;
    endNetworkWait();
    SetStatus("Please Wait... Receiving YouTube Data ... " + std::to_string(bytesreceived) +
              " Bytes Received Of: " + Wsc_.FileSizeText());
}

void Form1::Wsc_RequestComplete()
{
    if (!line_.runs(JobStage::Page))
        return;
    endNetworkWait();
    SetStatus("YouTube Video Info Received");
    state_.VideoTitle = ExtractTitle(Wsc_.filedata);
    controls_.lblTitle.setForeColor(176, 237, 255);
    controls_.lblTitle.setCaption(state_.VideoTitle);
    state_.VideoFileUrl = "http://" + std::string(VideoSiteHost) +
                          "/get_video.php?video_id=" + ExtractVideoParams(Wsc_.filedata);
    const std::string watchPage = line_.running()->address;
    const std::uint64_t job = line_.runningId();
    // Input pending now (another click, say) is handled before this job is queued.
    controls_.eventPump.processEvents();
    // Cancelled, or the program left, while its title was on show: it is not queued.
    if (line_.runningId() != job || leaving_)
        return;
    state_.JobTitle = controls_.lblTitle.Caption();
    Add2DownQue(state_.VideoFileUrl, state_.JobTitle, controls_.lblTitle.Caption(), watchPage);
    // A download that could not start has ended the job already, and freed the window.
    if (line_.runningId() != job || leaving_)
        return;
    if (!line_.runs(JobStage::Download)) {
        endJob(JobEnd::DownloadFailed, "The page names no video to download");
        return;
    }
}

void Form1::Wsc_httpError(const std::string& errmsg, const std::string& /*Scode*/)
{
    if (!line_.runs(JobStage::Page))
        return;
    endJob(JobEnd::PageFailed, errmsg);
    showBox(errmsg + "\r\n" + Wsc_.ResponseHeaderString, MessageStyle::Warning, "Error");
}

} // namespace drevolk
