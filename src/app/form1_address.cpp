#include "app/form1.h"
#include "common/settings.h"
#include "common/text.h"
#include "fetch/wexws_http.h"

namespace drevolk {

void Form1::command1_Click()
{
    controls_.command1.setPicture(Picture::command1on);

    const std::string scheme = "http://";
    std::string address = replaceAll(controls_.txturl.text(), "http://http://", scheme);
    controls_.txturl.setText(address);
    address = replaceAll(address, scheme + std::string(bareVideoSiteHost()),
                         scheme + std::string(VideoSiteHost));
    controls_.txturl.setText(address);

    const std::string watchPagePrefix = scheme + std::string(VideoSiteHost) + "/watch?v=";
    if (instrNoCase(address, watchPagePrefix) == 0) {
        controls_.messageBox.show("Not a valid YouTube Address", MessageStyle::Critical, "Error");
        return;
    }
    SetStatus("Downloading");
    state_.IsConverting = false;
    Wsc_.geturl(address);
}

} // namespace drevolk
