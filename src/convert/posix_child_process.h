// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/child_process.h"
#include "convert/output_tail.h"

#include <QSocketNotifier>
#include <cstddef>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace drevolk {

// A child started by PosixProcessLauncher. Its output is also drained soon after the pipe becomes
// readable, so a talkative converter never waits on a full pipe between two polls; its exit and the
// pipe's end are watched, so its end is seen at once.
class PosixChildProcess : public ChildProcess {
public:
    // Takes ownership of `outputFd`, the non-blocking read end of the child's pipe.
    PosixChildProcess(pid_t pid, int outputFd);
    ~PosixChildProcess() override;
    PosixChildProcess(const PosixChildProcess&) = delete;
    PosixChildProcess& operator=(const PosixChildProcess&) = delete;

    bool drainOutput() override;
    void killGroup() override;
    void askGroupToEnd() override;
    void askToPublish() override;
    void endGroupAndCollect(std::chrono::milliseconds grace) override;
    bool tryReap() override;
    std::optional<int> exitStatus() const override;
    std::string outputTail() const override;
    void whenEnded(std::function<void()> handler) override;

private:
    void watchExit();
    // Waits up to `limit` for the child to end, without collecting it; false while it still runs.
    bool exitsWithin(std::chrono::milliseconds limit);
    void reportIfEnded();
    void drainWhenReadable();
    // Bytes taken, or nothing once the output has ended.
    std::optional<std::size_t> drain();
    void closeOutput();

    pid_t pid_;
    int outputFd_;
    std::size_t pipeCapacity_;
    std::unique_ptr<QSocketNotifier> outputNotifier_;
    // Readable once the child has exited; -1 where the kernel offers none, and then the poll
    // sees the end.
    int exitFd_ = -1;
    std::unique_ptr<QSocketNotifier> exitNotifier_;
    std::function<void()> endedHandler_;
    bool endReported_ = false;
    OutputTail tail_;
    bool reaped_ = false;
    std::optional<int> exitStatus_;
};

// Collects, without waiting, children whose ChildProcess was destroyed while they still ran.
void reapAbandonedChildren();

} // namespace drevolk
