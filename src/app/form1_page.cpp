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
    // Input pending now (another click, say) is handled before this job is queued.
    controls_.eventPump.processEvents();
    state_.JobTitle = controls_.lblTitle.Caption();
    Add2DownQue(state_.VideoFileUrl, state_.JobTitle, controls_.lblTitle.Caption());
    controls_.cmdCancel.setEnabled(true);
    controls_.command1.setEnabled(false);
    SetStatus("Downloading");
}

void Form1::Wsc_httpError(const std::string& errmsg, const std::string& /*Scode*/)
{
    SetStatus("");
    controls_.messageBox.show(errmsg + "\r\n" + Wsc_.ResponseHeaderString, MessageStyle::Warning,
                              "Error");
}

} // namespace drevolk
