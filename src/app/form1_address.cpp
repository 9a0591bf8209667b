// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_tidying.h"
#include "app/form1.h"
#include "fetch/wexws_http.h"

namespace drevolk {

void Form1::command1_Click()
{
    controls_.command1.setPicture(Picture::command1on);

    const std::string address = tidiedAddress(controls_.txturl.text());
    controls_.txturl.setText(address);
    if (!holdsWatchPagePrefix(address)) {
        controls_.messageBox.show("Not a valid YouTube Address", MessageStyle::Critical, "Error");
        // Addresses waiting behind this one are not held up by it.
        requestLineMove();
        return;
    }
    // A job that could not be saved is never started. The folder is made, or made again, now.
    if (!adoptDownloadFolder()) {
        noteJobEnd(address, "", "Not started", downloadFolderProblem_);
        controls_.messageBox.show("Nowhere to save the download. " + downloadFolderProblem_,
                                  MessageStyle::Critical, "Error");
        requestLineMove();
        return;
    }
    // The detail of an earlier job would be taken for this one's.
    controls_.SB1.setToolTipText("");
    SetStatus("Downloading");
    state_.IsConverting = false;
    // Set first: a fetch that fails at once reports it before geturl returns.
    fetching_ = address;
    Wsc_.geturl(address);
}

} // namespace drevolk
