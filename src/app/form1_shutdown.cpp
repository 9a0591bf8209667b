// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "convert/avc.h"
#include "download/down_youtube.h"

namespace drevolk {

// A running conversion ends with the window: the program would otherwise leave the converter
// running with nobody to finish the job. The jobs stay in the line on disk.
void Form1::Form_QueryUnload()
{
    RemovePreviewFile();
    leave();
    AVC1_.reset();
}

void Form1::Form_Unload()
{
    leave();
    AVC1_.reset();
}

void Form1::leave()
{
    if (std::exchange(leaving_, true))
        return;
    // The converter goes with the window; the FLV it read stays whole under its name, and the
    // job, kept in the line on disk, is converted at the next start.
    if (AVC1_)
        AVC1_->EndWithProgram();
    arrivingJob_.reset();
    convertingJob_.reset();
    state_.IsConverting = false;
    // The bytes already fetched stay under their hidden name, for the next start to go on from.
    DownYouTube_.KeepAllDownload();
    drawLine();
}

} // namespace drevolk
