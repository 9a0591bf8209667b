// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_line.h"

#include "app/address_tidying.h"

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
    case JobEnd::Interrupted:
        return "Interrupted";
    case JobEnd::NotStarted:
        return "Not started";
    }
    return "";
}

bool isWatchPageAddress(std::string_view tidied)
{
    const bool control = std::any_of(tidied.begin(), tidied.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !control && holdsWatchPagePrefix(tidied);
}

std::optional<std::string> JobLine::add(std::string tidied)
{
    if (!isWatchPageAddress(tidied))
        return std::string(NotAnAddress);
    if (held_.contains(tidied))
        return std::string(AlreadyInLine);
    if (waiting_.size() >= MaxWaiting)
        return std::string(LineFull);
    held_.insert(tidied);
    waiting_.push_back(Job{++lastId_, std::move(tidied), JobStage::Waiting});
    return std::nullopt;
}

const Job* JobLine::startNext()
{
    if (running_ || waiting_.empty())
        return nullptr;
    running_ = std::move(waiting_.front());
    waiting_.pop_front();
    running_->stage = JobStage::Page;
    return &*running_;
}

void JobLine::moveTo(JobStage stage)
{
    if (running_)
        running_->stage = stage;
}

void JobLine::end(JobEnd how, const std::string& file, const std::string& detail)
{
    if (!running_)
        return;
    const Job job = *std::exchange(running_, std::nullopt);
    held_.erase(job.address);
    ended_(job, how, file, detail);
}

void JobLine::endWaiting(const std::string& detail)
{
    while (!waiting_.empty()) {
        const Job job = std::move(waiting_.front());
        waiting_.pop_front();
        held_.erase(job.address);
        ended_(job, JobEnd::NotStarted, {}, detail);
    }
}

bool JobLine::cancelWaiting(std::uint64_t id, const std::string& detail)
{
    const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                    [id](const Job& job) { return job.id == id; });
    if (found == waiting_.end())
        return false;
    const Job job = std::move(*found);
    waiting_.erase(found);
    held_.erase(job.address);
    ended_(job, JobEnd::Cancelled, {}, detail);
    return true;
}

void JobLine::cancelAllWaiting(const std::string& detail)
{
    while (!waiting_.empty())
        cancelWaiting(waiting_.front().id, detail);
}

} // namespace drevolk
