// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "fetch/wexws_http.h"

namespace drevolk {

void Form1::cmdCancel_Click()
{
    if (state_.IsConverting && AVC1_) {
        convertingJob_.reset();
        AVC1_->CancelConvert();
    }
    DownYouTube_.CancelAllDownload();
    // A page that waits for the network is not asked for again.
    Wsc_.stopWaiting();
    dropArrivingEncode();
    // Whatever the running job was doing, it ends here; a page still on its way is let arrive
    // and comes to nothing.
    endJob(JobEnd::Cancelled, {});
    ClearConts();
    controls_.SB2.setCaption("");
}

void Form1::ClearConts()
{
    controls_.txturl.setText("http://");
    controls_.lblTitle.setCaption("");
    SetStatus("Ready");
}

} // namespace drevolk
