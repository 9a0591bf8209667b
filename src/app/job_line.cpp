// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_line.h"

#include "app/address_tidying.h"
#include "store/line_store.h"

#include <algorithm>
#include <utility>

namespace drevolk {

const char* jobEndText(JobEnd end)
{
    switch (end) {
    case JobEnd::Converted:
        return "Converted";
    case JobEnd::PageFailed:
        return "Page failed";
    case JobEnd::DownloadFailed:
        return "Download failed";
    case JobEnd::ConversionFailed:
        return "Conversion failed";
    case JobEnd::Cancelled:
        return "Cancelled";
    case JobEnd::NotStarted:
        return "Not started";
    }
    // Reached only by a value that no case names, which gets the empty text.
    return "";
}

bool isWatchPageAddress(std::string_view tidied)
{
    // Any byte below 0x20, or the DEL byte 0x7F, refuses the address whatever its prefix.
    const bool control = std::any_of(tidied.begin(), tidied.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !control && holdsWatchPagePrefix(tidied);
}

std::optional<std::string> JobLine::add(std::string tidied)
{
    // The checks run in this order, so an address that is both malformed and already held is
    // reported as not an address.
    if (!isWatchPageAddress(tidied))
        return std::string(NotAnAddress);
    if (held_.contains(tidied))
        return std::string(AlreadyInLine);
    // Only the waiting jobs are counted here; the running one is not, and a job taken up from the
    // store passes no limit.
    if (waiting_.size() >= MaxWaiting)
        return std::string(LineFull);
    // Acknowledged only once it would outlive the program.
    const std::optional<std::int64_t> id = store_.add(tidied, static_cast<int>(JobStage::Waiting));
    // When the store gives no id, nothing is held or queued, so the same address can be offered
    // again.
    if (!id)
        return "The address could not be kept on the disk";
    held_.insert(tidied);
    waiting_.push_back(Job{static_cast<std::uint64_t>(*id), std::move(tidied)});
    return std::nullopt;
}

void JobLine::takeUp()
{
    // Kept jobs come back in the order the store gives them, each with its stage, files and title.
    for (KeptJob& kept : store_.takeUp()) {
        held_.insert(kept.address);
        waiting_.push_back(Job{static_cast<std::uint64_t>(kept.id), std::move(kept.address),
                               static_cast<JobStage>(kept.stage), std::move(kept.flvPath),
                               std::move(kept.title)});
    }
}

const Job* JobLine::startNext()
{
    // Nothing starts while a job runs, which keeps at most one running.
    if (running_ || waiting_.empty())
        return nullptr;
    running_ = std::move(waiting_.front());
    waiting_.pop_front();
    // A download taken up fetches its page again: the video's address may have expired.
    if (!runs(JobStage::Box) && !runs(JobStage::Conversion))
        moveTo(JobStage::Page);
    return &*running_;
}

void JobLine::moveTo(JobStage stage)
{
    if (!running_)
        return;
    running_->stage = stage;
    store_.setStage(static_cast<std::int64_t>(running_->id), static_cast<int>(stage));
}

void JobLine::listFiles(std::string flvPath, std::string title)
{
    if (!running_)
        return;
    // Stage, FLV path and title go to the store in one call, so a later start finds the name under
    // which the bytes were kept.
    running_->stage = JobStage::Download;
    running_->flvPath = std::move(flvPath);
    running_->title = std::move(title);
    store_.setFiles(static_cast<std::int64_t>(running_->id), static_cast<int>(JobStage::Download),
                    running_->flvPath, running_->title);
}

void JobLine::end(JobEnd how, const std::string& file, const std::string& detail)
{
    if (!running_)
        return;
    // The running slot is emptied and the address freed before the sink is told, so the sink sees
    // no running job and the same address can join again.
    const Job job = *std::exchange(running_, std::nullopt);
    held_.erase(job.address);
    ended_(job, how, file, detail);
}

bool JobLine::cancelWaiting(std::uint64_t id, const std::string& detail)
{
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [id](const Job& job) { return job.id == id; });
    if (found == waiting_.end())
        return false;
    // The job is taken out of the line before the sink is told, so the sink sees a line without
    // it.
    const Job job = std::move(*found);
    waiting_.erase(found);
    held_.erase(job.address);
    ended_(job, JobEnd::Cancelled, {}, detail);
    return true;
}

void JobLine::cancelAllWaiting(const std::string& detail)
{
    // Each pass cancels the front job through cancelWaiting, so each job gets its own end, in line
    // order.
    while (!waiting_.empty())
        cancelWaiting(waiting_.front().id, detail);
}

} // namespace drevolk
