// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

namespace drevolk {

// Between fork and exec, in the child: only calls that are safe after a fork of a threaded program.

// The child never outlives `parent`, however the parent ends; ends the child at once when the
// parent is gone already (the child would have a new parent by then, and the signal would never
// come).
void dieWithParent(pid_t parent);

// Runs `argv` (searched on the PATH when `searchPath`) with the environment `envp`, or with ours
// when it is null; when that fails, writes its errno to `failureFd`, a close-on-exec pipe whose
// read end the parent hands to execFailure, and ends the child.
[[noreturn]] void execOrReport(char* const* argv, int failureFd, bool searchPath,
                               char* const* envp = nullptr);

// In the parent, once its copy of the write end is closed: the errno of the child's failed exec, or
// 0 once the child runs the program. Waits only until the exec.
int execFailure(int failureReadFd);

} // namespace drevolk
