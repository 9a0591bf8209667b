// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/syscall_filter.h"

#include <cerrno>
#include <cstring>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drevolk {

namespace {

// Named by number, so that no table of names is searched.
constexpr int DeniedCalls[] = {
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(mount),
    SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),
    SCMP_SYS(move_mount),
    SCMP_SYS(open_tree),
    SCMP_SYS(fsopen),
    SCMP_SYS(fsmount),
    SCMP_SYS(fspick),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(bpf),
    SCMP_SYS(perf_event_open),
    SCMP_SYS(userfaultfd),
};

std::string failure(const char* what, int result)
{
    return std::string("cannot make the system call filter: ") + what + ": " +
           std::strerror(-result);
}

} // namespace

SyscallFilter::SyscallFilter(Calls calls, std::string& error)
{
    scmp_filter_ctx context = ::seccomp_init(SCMP_ACT_ALLOW);
    if (context == nullptr) {
        error = "cannot make the system call filter";
        return;
    }
    int result = 0;
    if (calls != Calls::Tracing)
        for (const int call : DeniedCalls) {
            if ((result = ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), call, 0)) != 0) {
                error = failure("a denied call", result);
                break;
            }
        }
    if (result == 0 && calls != Calls::AllButTracing)
        if ((result = ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ptrace), 0)) != 0)
            error = failure("ptrace", result);
    // The compiled program is taken back from libseccomp through a file in memory.
    const int memory = result == 0 ? ::memfd_create("filter", MFD_CLOEXEC) : -1;
    if (result == 0 && memory < 0)
        error = std::string("cannot make the system call filter: ") + std::strerror(errno);
    if (memory >= 0) {
        struct stat status = {};
        if ((result = ::seccomp_export_bpf(context, memory)) != 0)
            error = failure("export", result);
        else if (::fstat(memory, &status) == 0 && status.st_size > 0) {
            program_.resize(static_cast<std::size_t>(status.st_size) / sizeof(sock_filter));
            const auto bytes = static_cast<ssize_t>(program_.size() * sizeof(sock_filter));
            if (::pread(memory, program_.data(), static_cast<std::size_t>(bytes), 0) != bytes) {
                program_.clear();
                error = "cannot make the system call filter: it could not be read back";
            }
        }
        ::close(memory);
    }
    ::seccomp_release(context);
}

int SyscallFilter::load() const noexcept
{
    const sock_fprog program{static_cast<unsigned short>(program_.size()),
                             const_cast<sock_filter*>(program_.data())};
    const long result =
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
    // A positive result names a thread that could not take the filter.
    if (result != 0)
        return result < 0 ? errno : ESRCH;
    return 0;
}

} // namespace drevolk
