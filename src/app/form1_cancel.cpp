#include "app/form1.h"
#include "convert/avc.h"
#include "download/down_youtube.h"

namespace drevolk {

void Form1::cmdCancel_Click()
{
    if (state_.IsConverting && AVC1_) {
        conversionCancelled_ = true;
        AVC1_->CancelConvert();
    }
    DownYouTube_.CancelAllDownload();
    lstDownload_.Remove(lstDownload_.SelectedIndex());
    ClearConts();
    controls_.SB2.setCaption("");
    controls_.command1.setEnabled(true);
}

void Form1::ClearConts()
{
    controls_.txturl.setText("http://");
    controls_.lblTitle.setCaption("");
    SetStatus("Ready");
    controls_.command1.setEnabled(true);
}

} // namespace drevolk
