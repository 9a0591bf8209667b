// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/syscall_filter.h"

#include "exec/syscall_filter_programs.h"

#include <cerrno>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace drevolk {

namespace {

// Deduces the length from the array's type, so the count of filter steps always matches the
// generated table.
template <std::size_t Length>
std::pair<const sock_filter*, std::size_t> programOf(const sock_filter (&program)[Length])
{
    return {program, Length};
}

std::pair<const sock_filter*, std::size_t> programOf(SyscallFilter::Calls calls)
{
    switch (calls) {
    case SyscallFilter::Calls::AllButTracing:
        return programOf(syscall_filter_programs::AllButTracing);
    case SyscallFilter::Calls::Tracing:
        return programOf(syscall_filter_programs::Tracing);
    case SyscallFilter::Calls::All:
        // All falls through to the return below, which also catches a value outside the
        // enumeration.
        break;
    }
    return programOf(syscall_filter_programs::All);
}

} // namespace

SyscallFilter::SyscallFilter(Calls calls)
{
    std::tie(program_, length_) = programOf(calls);
}

int SyscallFilter::load() const noexcept
{
    // sock_fprog wants a non-const pointer and an unsigned short length; the generated program is
    // passed as it is.
    const sock_fprog program{static_cast<unsigned short>(length_),
                             const_cast<sock_filter*>(program_)};
    // TSYNC puts the filter on every thread of the process at once, or on none of them.
    const long result =
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
    // A positive result names a thread that could not take the filter.
    if (result != 0)
        return result < 0 ? errno : ESRCH;
    return 0;
}

} // namespace drevolk
