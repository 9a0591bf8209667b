#pragma once

#include "convert/process_launcher.h"

namespace drevolk {

// The real launcher: pipe2 and posix_spawn. Children left running by an abandoned ChildProcess are
// collected, without waiting, on later starts.
class PosixProcessLauncher : public ProcessLauncher {
public:
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments) override;
};

} // namespace drevolk
