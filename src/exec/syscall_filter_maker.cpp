// SPDX-License-Identifier: GPL-3.0-or-later
// Run when the converter is built: has libseccomp compile the system call filters and writes
// their programs as a header, so that the converter loads them without compiling anything.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/filter.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// No sockets, no reaching into other processes, no mounts, no keyrings, no BPF, no performance
// counters, no userfaultfd. Named by number, so that no table of names is searched.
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

bool fail(const char* what, int result)
{
    std::fprintf(stderr, "syscall_filter_maker: %s: %s\n", what, std::strerror(-result));
    return false;
}

// The program of a filter that denies the calls above (`rest`) and ptrace (`tracing`), with
// EPERM, as C++ initialisers.
bool write(std::FILE* out, const char* name, bool rest, bool tracing)
{
    scmp_filter_ctx context = ::seccomp_init(SCMP_ACT_ALLOW);
    if (context == nullptr)
        return fail("seccomp_init", -ENOMEM);
    int result = 0;
    if (rest)
        for (const int call : DeniedCalls)
            if (result == 0)
                result = ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), call, 0);
    if (result == 0 && tracing)
        result = ::seccomp_rule_add(context, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ptrace), 0);
    const int memory = ::memfd_create("filter", MFD_CLOEXEC);
    if (result == 0 && memory >= 0)
        result = ::seccomp_export_bpf(context, memory);
    ::seccomp_release(context);
    if (memory < 0)
        return fail("memfd_create", -errno);
    struct stat status = {};
    std::vector<sock_filter> program;
    if (result == 0 && ::fstat(memory, &status) == 0) {
        program.resize(static_cast<std::size_t>(status.st_size) / sizeof(sock_filter));
        const auto bytes = static_cast<ssize_t>(program.size() * sizeof(sock_filter));
        if (::pread(memory, program.data(), static_cast<std::size_t>(bytes), 0) != bytes)
            program.clear();
    }
    ::close(memory);
    if (result != 0)
        return fail(name, result);
    if (program.empty())
        return fail(name, -EIO);
    std::fprintf(out, "inline constexpr sock_filter %s[] = {\n", name);
    for (const sock_filter& step : program)
        std::fprintf(out, "    {0x%04x, %u, %u, 0x%08x},\n", step.code, step.jt, step.jf, step.k);
    std::fputs("};\n", out);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: syscall_filter_maker HEADER\n", stderr);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return fail(argv[1], -errno), 1;
    std::fputs("// Made by syscall_filter_maker when the converter is built.\n"
               "#pragma once\n\n#include <linux/filter.h>\n\n"
               "namespace drevolk::syscall_filter_programs {\n\n",
               out);
    const bool made = write(out, "All", true, true) && write(out, "AllButTracing", true, false) &&
                      write(out, "Tracing", false, true);
    std::fputs("\n} // namespace drevolk::syscall_filter_programs\n", out);
    if (std::fclose(out) != 0 || !made) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
