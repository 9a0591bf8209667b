// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/process_launcher.h"

namespace drevolk {

// The real launcher: pipe2, fork and exec. The child dies with the thread that started it (fork
// and exec, because a spawn cannot ask for that before the exec), so the launcher belongs to the
// thread that lives as long as the program. Children left running by an abandoned ChildProcess are
// collected, without waiting, on later starts.
class PosixProcessLauncher : public ProcessLauncher {
public:
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) override;
    std::unique_ptr<ChildProcess> startFed(const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment,
                                           int sourceFd, int& inputFd) override;

private:
    // `inputFd` null: standard input is empty, and `sourceFd` is not handed on.
    std::unique_ptr<ChildProcess> launch(const std::vector<std::string>& arguments,
                                         const std::vector<std::string>& environment, int sourceFd,
                                         int* inputFd);
};

} // namespace drevolk
