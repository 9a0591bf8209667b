// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/child_process.h"

#include <memory>
#include <string>
#include <vector>

namespace drevolk {

// Starts converter processes: standard output and error joined into one pipe that only we read,
// standard input empty, the child in a process group of its own, no shell involved. A child never
// outlives this program, however the program ends.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // arguments[0] is the program's path and also the child's argv[0]. The child has our
    // environment with `environment` ("NAME=value" each) set on top of it. Null when the pipe or
    // the process cannot be started.
    virtual std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                                const std::vector<std::string>& environment) = 0;
    // As start, but the child's standard input is a pipe whose write end, non-blocking and
    // close-on-exec, is put in `inputFd` for us to feed, and the publish request (SIGUSR1) waits in
    // the child until it takes it. The child also gets the file of `sourceFd`, opened anew for
    // reading only, as its descriptor ArrivingSourceFd.
    virtual std::unique_ptr<ChildProcess> startFed(const std::vector<std::string>& arguments,
                                                   const std::vector<std::string>& environment,
                                                   int sourceFd, int& inputFd) = 0;
};

} // namespace drevolk
