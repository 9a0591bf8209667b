// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "common/settings.h"
#include "common/text.h"
#include "fetch/wexws_http.h"

namespace drevolk {

void Form1::command1_Click()
{
    controls_.command1.setPicture(Picture::command1on);
    addressWaiting_ = false;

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
    // A job that could not be saved is never started. The folder is made, or made again, now.
    if (!adoptDownloadFolder()) {
        noteJobEnd(address, "", "Not started", downloadFolderProblem_);
        controls_.messageBox.show("Nowhere to save the download. " + downloadFolderProblem_,
                                  MessageStyle::Critical, "Error");
        return;
    }
    // The detail of an earlier job would be taken for this one's.
    controls_.SB1.setToolTipText("");
    SetStatus("Downloading");
    state_.IsConverting = false;
    Wsc_.geturl(address);
}

} // namespace drevolk
