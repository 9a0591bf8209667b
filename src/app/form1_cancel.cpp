// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "convert/avc.h"
#include "download/down_youtube.h"

#include <utility>

namespace drevolk {

void Form1::cmdCancel_Click()
{
    ++cancels_;
    if (state_.IsConverting && AVC1_) {
        convertingJob_.reset();
        AVC1_->CancelConvert();
    }
    DownYouTube_.CancelAllDownload();
    // Every listed job's read was just cancelled, so none of them stays listed.
    dropListedJobs(JobOutcome::Cancelled);
    ClearConts();
    controls_.SB2.setCaption("");
    controls_.command1.setEnabled(true);
    // The page still arrives and is queued, unless the next address, fetched now, replaces it.
    if (std::exchange(fetching_, std::nullopt))
        requestLineMove();
}

void Form1::ClearConts()
{
    controls_.txturl.setText("http://");
    controls_.lblTitle.setCaption("");
    SetStatus("Ready");
    controls_.command1.setEnabled(true);
}

} // namespace drevolk
