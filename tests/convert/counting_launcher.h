// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/posix_process_launcher.h"

namespace drevolk::test {

// The real launcher, counting the converters it starts of each kind.
class CountingLauncher : public ProcessLauncher {
public:
    // Each override counts its own path and forwards to the real launcher unchanged, so a test can
    // tell how many converters were started plainly and how many fed.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) override
    {
        ++plainStarts;
        return real.start(arguments, environment);
    }
    std::unique_ptr<ChildProcess> startFed(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment,
                                           int sourceFd, int& inputFd) override
    {
        ++fedStarts;
        // inputFd is passed by reference, so whatever descriptor the real launcher sets reaches
        // the caller.
        return real.startFed(arguments, environment, sourceFd, inputFd);
    }

    // Public, so tests read the counters directly.
    PosixProcessLauncher real;
    int plainStarts = 0;
    int fedStarts = 0;
};

} // namespace drevolk::test
