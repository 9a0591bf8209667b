// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exec/confinement.h"

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace drevolk {

// Runs ffmpeg (found on the PATH) with `arguments`, its name first, on our standard streams and
// descriptors, and waits for it. Termination requests sent to us alone are passed on to it, and it
// is killed when we die, however we die.
// Returns its exit status; 128 + the signal when one ended it; 127 and a message when it could not
// be started.
int runFfmpeg(const std::vector<std::string>& arguments, const std::string& program = {},
              const Confinement* confinement = nullptr);

// ffmpeg started, or the exit status that says why it was not.
struct StartedFfmpeg {
    pid_t pid = -1;
    int status = 0;
};

// The start of runFfmpeg; `inputFd` and `errorFd`, when given, become ffmpeg's standard input
// and error. With `confinement`, `program` is run confined by it instead of ffmpeg from the PATH.
// Not started once a termination request has come.
StartedFfmpeg startFfmpeg(const std::vector<std::string>& arguments, int inputFd = -1,
                          int errorFd = -1, const std::string& program = {},
                          const Confinement* confinement = nullptr);

// The rest of runFfmpeg: waits for ffmpeg's end and gives its exit status.
int awaitFfmpeg(pid_t pid);

// From now on, a termination request (SIGTERM, SIGINT, SIGHUP) sent to us is noted, and passed on
// to ffmpeg while it runs, so that nothing is published after it, whenever it comes.
void noteTerminationRequests();
// The first termination request noted; 0 when none came.
int terminationRequest();
// The termination requests, and SIGUSR1 (which says publish), in one set.
sigset_t requestSignals();

} // namespace drevolk
