// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "common/settings.h"
#include "fetch/wexws_http.h"
#include "parse/watch_page.h"

namespace drevolk {

void Form1::Wsc_ProgressChanged(std::int32_t bytesreceived)
{
    SetStatus("Please Wait... Receiving YouTube Data ... " + std::to_string(bytesreceived) +
              " Bytes Received Of: " + Wsc_.FileSizeText());
}

void Form1::Wsc_RequestComplete()
{
    SetStatus("YouTube Video Info Received");
    state_.VideoTitle = ExtractTitle(Wsc_.filedata);
    controls_.lblTitle.setForeColor(176, 237, 255);
    controls_.lblTitle.setCaption(state_.VideoTitle);
    state_.VideoFileUrl = "http://" + std::string(VideoSiteHost) +
                          "/get_video.php?video_id=" + ExtractVideoParams(Wsc_.filedata);
    const std::string watchPage = Wsc_.URL;
    const std::uint64_t cancelsBefore = cancels_;
    // Input pending now (another click, say) is handled before this job is queued.
    controls_.eventPump.processEvents();
    // A cancel just now was meant for this job, whose title was on show: it is not queued.
    if (cancels_ != cancelsBefore)
        return;
    state_.JobTitle = controls_.lblTitle.Caption();
    Add2DownQue(state_.VideoFileUrl, state_.JobTitle, controls_.lblTitle.Caption(), watchPage);
    controls_.cmdCancel.setEnabled(true);
    controls_.command1.setEnabled(false);
    SetStatus("Downloading");
    // A click during the pump may have started another fetch, which is still under way.
    if (fetching_ == watchPage)
        fetching_.reset();
}

void Form1::Wsc_httpError(const std::string& errmsg, const std::string& /*Scode*/)
{
    SetStatus("");
    fetching_.reset();
    noteJobEnd(Wsc_.URL, "", "Page failed", errmsg);
    controls_.messageBox.show(errmsg + "\r\n" + Wsc_.ResponseHeaderString, MessageStyle::Warning,
                              "Error");
    requestLineMove();
}

} // namespace drevolk
