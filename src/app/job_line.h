// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace drevolk {

// Where a job is in its life. The line on disk keeps it by number: a new stage goes at the end.
enum class JobStage { Waiting, Page, Download, Box, Conversion };

// How a job's life ended; each job ends exactly once.
enum class JobEnd {
    Converted,
    PageFailed,
    DownloadFailed,
    ConversionFailed,
    Cancelled,
    NotStarted,
};

// How the job log names each end.
const char* jobEndText(JobEnd end);

struct Job {
    std::uint64_t id = 0;
    // As DOWNLOAD tidies it.
    std::string address;
    JobStage stage = JobStage::Waiting;
    // Named once its page has arrived, and kept with it: a job taken up again reuses its names.
    std::string flvPath{};
    std::string title{};
};

class LineStore;

// What the line says of an address it refuses.
inline constexpr std::string_view NotAnAddress = "Not a valid YouTube Address";
inline constexpr std::string_view AlreadyInLine = "Already running or waiting";
inline constexpr std::string_view LineFull = "Too many addresses are waiting: 1000";

// Every address the window took, as jobs in the order they came: at most one runs, the others
// wait behind it. A job leaves the line only by ending, and each end is told to `ended` once.
// The line lives in `store` too: an address joins only once it is kept there, and each move of a
// job is kept as it is made.
class JobLine {
public:
    static constexpr std::size_t MaxWaiting = 1000;
    // The job, how it ended, the file it leaves (or empty), and why.
    using EndSink =
        std::function<void(const Job&, JobEnd, const std::string& file, const std::string& detail)>;

    JobLine(LineStore& store, EndSink ended) : store_(store), ended_(std::move(ended)) {}

    // Joins the end of the line, already tidied as DOWNLOAD tidies; the reason it was refused
    // otherwise.
    std::optional<std::string> add(std::string tidied);
    // The jobs a former run kept, before any other joins: the one that ran first, at the stage
    // it had reached, then those that waited.
    void takeUp();

    // The job that runs; null when none does.
    const Job* running() const { return running_ ? &*running_ : nullptr; }
    // 0 when none runs: tells a step that waited whether its job is still the one that runs.
    std::uint64_t runningId() const { return running_ ? running_->id : 0; }
    bool runs(JobStage stage) const { return running_ && running_->stage == stage; }
    const std::deque<Job>& waiting() const { return waiting_; }

    // The first waiting job runs, at its page; null when one runs already or none waits. A job
    // taken up at its box or its conversion keeps that stage, since its video is on the disk.
    const Job* startNext();
    // The running job goes on to `stage`; nothing when none runs.
    void moveTo(JobStage stage);
    // The running job's files are named, and its download begins.
    void listFiles(std::string flvPath, std::string title);
    // The running job ends; nothing when none runs.
    void end(JobEnd how, const std::string& file, const std::string& detail);

    // The waiting job `id` leaves the line, cancelled; false when no such job waits.
    bool cancelWaiting(std::uint64_t id, const std::string& detail);
    // Every waiting job leaves the line, cancelled, in turn.
    void cancelAllWaiting(const std::string& detail);

private:
    LineStore& store_;
    EndSink ended_;
    std::optional<Job> running_;
    std::deque<Job> waiting_;
    // The tidied addresses of every job in the line, running or waiting.
    std::unordered_set<std::string> held_;
};

// True when the text may go to the page fetcher as a watch-page address: it holds the prefix and
// no control character, which would break the request line.
bool isWatchPageAddress(std::string_view tidied);

} // namespace drevolk
