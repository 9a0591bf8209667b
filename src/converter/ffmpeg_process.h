// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace drevolk {

// Runs ffmpeg (found on the PATH) with `arguments`, its name first, on our standard streams and
// descriptors, and waits for it. Termination requests sent to us alone are passed on to it, and it
// is killed when we die, however we die.
// Returns its exit status; 128 + the signal when one ended it; 127 and a message when it could not
// be started.
int runFfmpeg(const std::vector<std::string>& arguments);

} // namespace drevolk
