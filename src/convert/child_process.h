// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace drevolk {

// A started converter, seen through the one pipe that carries its standard output and error.
// Destroying it closes our end of the pipe and never waits: a child still running is left alone.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    // Takes and discards, without waiting, what is already in the pipe. False once no writer is
    // left (or the pipe failed), which ends the run.
    virtual bool drainOutput() = 0;
    // Ends the child's whole process group: helpers it started hold the pipe too.
    virtual void killGroup() = 0;
    // Asks the child's whole process group to end (SIGTERM), without waiting.
    virtual void askGroupToEnd() = 0;
    // Tells the child alone that its held output may be published (SIGUSR1).
    virtual void askToPublish() = 0;
    // Ends the child's whole process group and collects the child before it returns: the group is
    // asked to end, the child is given up to `grace` to put away what it started, then the group
    // is killed and given as long again to end. It blocks, so it is only for a program that is
    // leaving.
    virtual void endGroupAndCollect(std::chrono::milliseconds grace) = 0;
    // Collects the child's end without waiting; false while it is still running.
    virtual bool tryReap() = 0;
    // The exit status once reaped; empty when it was ended by a signal or is not reaped yet.
    virtual std::optional<int> exitStatus() const = 0;
    // The last lines the child wrote.
    virtual std::string outputTail() const = 0;
    // `handler` is called from the event loop soon after the child has ended and its output is
    // over, never from inside a call of ours, and never once this object is gone.
    virtual void whenEnded(std::function<void()> handler) = 0;
};

} // namespace drevolk
