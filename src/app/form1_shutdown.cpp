// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "convert/avc.h"

#include <utility>

namespace drevolk {

// A running conversion ends with the window: the program would otherwise leave the converter
// running with nobody to finish the job.
void Form1::Form_QueryUnload()
{
    RemovePreviewFile();
    interruptConversion();
    AVC1_.reset();
    abandonLine();
}

void Form1::Form_Unload()
{
    interruptConversion();
    AVC1_.reset();
}

void Form1::interruptConversion()
{
    leaving_ = true;
    // Still listed when neither a cancel nor an earlier way out has ended it.
    if (const int index = lstDownload_.IndexOfKey(std::exchange(announcedJob_, {})); index != 0) {
        const JobRow job = lstDownload_.Item(index);
        lstDownload_.Remove(index);
        jobEnded(job, JobOutcome::Interrupted,
                 "The program was closed before the conversion began");
    }
    if (!AVC1_)
        return;
    // Ended even when the user has cancelled it already and its end has not been seen yet.
    AVC1_->EndWithProgram();
    state_.IsConverting = false;
    // Empty when no conversion runs, or its job has ended already.
    if (const std::optional<JobRow> job = std::exchange(convertingJob_, std::nullopt))
        jobEnded(*job, JobOutcome::Interrupted, "The program was closed during the conversion");
}

} // namespace drevolk
