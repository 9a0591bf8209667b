// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/line_view.h"

#include <algorithm>

namespace drevolk {
namespace {

// The addresses the count's tooltip lists before it only counts the rest.
constexpr std::size_t ListedWaiting = 10;

std::string stageStatus(JobStage stage)
{
    return stage == JobStage::Conversion ? ConversionStatusText : "Downloading";
}

} // namespace

LineView lineView(const JobLine& line, const std::string& note)
{
    LineView view;
    if (const Job* job = line.running()) {
        // A new address may still replace the page being read; once the video is asked for,
        // DOWNLOAD waits for the job's end.
        view.command1Enabled = job->stage == JobStage::Waiting || job->stage == JobStage::Page;
        // A conversion once begun is not cancelled; the box before it is the last moment to
        // stop the job.
        view.cmdCancelEnabled = job->stage != JobStage::Conversion;
        view.status = note.empty() ? stageStatus(job->stage) : note;
    }
    else {
        view.status = note;
    }
    const auto& waiting = line.waiting();
    if (waiting.empty())
        return view;
    view.waitingCount = std::to_string(waiting.size()) + " waiting";
    // A first line of plain words keeps the whole tooltip plain text.
    view.waitingList = "Waiting, in turn:";
    const std::size_t listed = std::min(waiting.size(), ListedWaiting);
    for (std::size_t i = 0; i < listed; ++i)
        view.waitingList += "\n" + waiting[i].address;
    if (waiting.size() > listed)
        view.waitingList += "\nand " + std::to_string(waiting.size() - listed) + " more";
    return view;
}

} // namespace drevolk
