#pragma once

#include <optional>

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
    // Collects the child's end without waiting; false while it is still running.
    virtual bool tryReap() = 0;
    // The exit status once reaped; empty when it was ended by a signal or is not reaped yet.
    virtual std::optional<int> exitStatus() const = 0;
};

} // namespace drevolk
