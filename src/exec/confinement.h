// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exec/landlock_rules.h"
#include "exec/syscall_filter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace drevolk {

// What a process that reads untrusted bytes may still do.
struct ConfinementPlan {
    // The Landlock version to ask for; 0 leaves the file system open (the kernel has none).
    int landlockVersion = 0;
    // Paths (a folder covers what is beneath it) and open files, with the rights granted there.
    std::vector<std::pair<std::string, std::uint64_t>> paths;
    std::vector<std::pair<int, std::uint64_t>> files;
    SyscallFilter::Calls deniedCalls = SyscallFilter::Calls::All;
    // Hard limits, set only in a child.
    rlim_t addressSpaceBytes = RLIM_INFINITY;
    rlim_t fileSizeBytes = RLIM_INFINITY;
    rlim_t processorSeconds = RLIM_INFINITY;
};

// A plan made ready in the parent: everything that allocates or may fail for want of a file is
// done here, so that putting it on costs a forked child only a few system calls.
class Confinement {
public:
    // Null with `error` set when the kernel refused a part of it.
    static std::unique_ptr<Confinement> prepare(const ConfinementPlan& plan, std::string& error);

    // In a forked child before exec: no new privileges, the limits, Landlock, the filter.
    // 0, or the errno of the step that failed.
    int applyInChild() const noexcept;
    // In this process, before it starts a thread: the same but the limits.
    int applyToSelf() const noexcept;

private:
    Confinement(const ConfinementPlan& plan, std::string& error);
    int apply(bool withLimits) const noexcept;

    std::unique_ptr<LandlockRules> rules_;
    SyscallFilter filter_;
    rlimit addressSpace_;
    rlimit fileSize_;
    rlimit processor_;
};

} // namespace drevolk
