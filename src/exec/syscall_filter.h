// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <linux/filter.h>

namespace drevolk {

// A seccomp filter, compiled by libseccomp when the converter is built (compiling it at each run
// cost more than the rest of the confinement), so that loading it calls nothing that allocates,
// even in a forked child: no sockets, no reaching into other processes (ptrace, process_vm_*), no
// mounts, no keyrings, no BPF, no performance counters, no userfaultfd. A denied call fails with
// EPERM rather than killing: a library's harmless probe (a name lookup asking nscd, say) then goes
// on without it, and a program that meant harm still gets nothing.
class SyscallFilter {
public:
    enum class Calls {
        // All of them.
        All,
        // All but ptrace, left to Landlock, which already keeps a confined process from tracing
        // anything outside its confinement: a sanitizer's leak check stops its own threads with
        // it.
        AllButTracing,
        // Only ptrace: for a child of a process that has the rest already.
        Tracing,
    };

    explicit SyscallFilter(Calls calls);

    // On every thread of this process and the processes it makes from now on; safe after fork.
    // Needs no new privileges first. 0, or the errno of the failure.
    int load() const noexcept;

private:
    const sock_filter* program_;
    std::size_t length_;
};

} // namespace drevolk
