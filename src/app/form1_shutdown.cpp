// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "convert/avc.h"
#include "download/down_youtube.h"

namespace drevolk {

// A running conversion ends with the window: the program would otherwise leave the converter
// running with nobody to finish the job.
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

namespace {

// Why a job that ran was ended by the program's end, by where it was.
const char* interruptedDetail(JobStage stage)
{
    switch (stage) {
    case JobStage::Waiting:
    case JobStage::Page:
        return "The program was closed while its page was read";
    case JobStage::Download:
        return "The program was closed during the download";
    case JobStage::Box:
        return "The program was closed before the conversion began";
    case JobStage::Conversion:
        return "The program was closed during the conversion";
    }
    return "";
}

} // namespace

void Form1::leave()
{
    if (std::exchange(leaving_, true))
        return;
    // Ended even when the user has cancelled it already and its end has not been seen yet.
    if (AVC1_)
        AVC1_->EndWithProgram();
    arrivingJob_.reset();
    convertingJob_.reset();
    state_.IsConverting = false;
    // Nothing of a download still arriving is kept.
    DownYouTube_.CancelAllDownload();
    if (const Job* job = line_.running())
        endJob(JobEnd::Interrupted, interruptedDetail(job->stage));
    line_.endWaiting("The program was closed");
    drawLine();
}

} // namespace drevolk
