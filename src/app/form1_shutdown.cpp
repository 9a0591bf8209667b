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
    interruptDownloads();
    AVC1_.reset();
    abandonLine();
}

void Form1::Form_Unload()
{
    interruptConversion();
    interruptDownloads();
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
    if (const std::optional<JobRow> job = std::exchange(convertingJob_, std::nullopt)) {
        // Listed until its conversion ends; it is no download still arriving.
        if (!job->Key.empty())
            lstDownload_.Remove(lstDownload_.IndexOfKey(job->Key));
        jobEnded(*job, JobOutcome::Interrupted, "The program was closed during the conversion");
    }
}

// A page still being read and downloads still arriving end with the window too; each address gets
// its line in the log, so none is dropped unseen. Nothing of them is kept.
void Form1::interruptDownloads()
{
    leaving_ = true;
    if (const std::optional<std::string> address = std::exchange(fetching_, std::nullopt))
        noteJobEnd(*address, "", "Interrupted", "The program was closed while its page was read");
    while (lstDownload_.Count() > 0) {
        const JobRow row = lstDownload_.Item(1);
        lstDownload_.Remove(1);
        noteJobEnd(row.watchPage, "", "Interrupted", "The program was closed during the download");
    }
}

} // namespace drevolk
