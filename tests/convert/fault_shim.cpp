// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into avf.dll by tests: makes one step on the way to the disk fail, or wait, as the
// variable DREVOLK_TEST_FAULT says.
//   fsync-file    fsync of a file fails (EIO)
//   fsync-folder  fsync of a folder fails (EIO)
//   fsync-wait    fsync of a file first creates the file DREVOLK_TEST_MARK, then waits 2 s
//   tag-write     pwrite fails (EIO): only the tag is written that way
//   request-before-ffmpeg
//                 a termination request comes as avf.dll confines itself, after requests are
//                 noted and before ffmpeg would start
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool faultIs(const char* name)
{
    const char* fault = std::getenv("DREVOLK_TEST_FAULT");
    return fault != nullptr && std::strcmp(fault, name) == 0;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int fsync(int fd)
{
    struct stat found = {};
    ::fstat(fd, &found);
    if ((faultIs("fsync-file") && S_ISREG(found.st_mode)) ||
        (faultIs("fsync-folder") && S_ISDIR(found.st_mode))) {
        errno = EIO;
        return -1;
    }
    if (faultIs("fsync-wait") && S_ISREG(found.st_mode)) {
        if (const char* mark = std::getenv("DREVOLK_TEST_MARK"))
            ::close(::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ::sleep(2);
    }
    return next<int (*)(int)>("fsync")(fd);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data,
                                                                 size_t size, off_t offset)
{
    if (faultIs("tag-write")) {
        errno = EIO;
        return -1;
    }
    return next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, data, size, offset);
}

extern "C" __attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* data,
                                                                   size_t size, off_t offset)
{
    return pwrite(fd, data, size, offset);
}

extern "C" __attribute__((visibility("default"))) int prctl(int option, ...)
{
    va_list rest;
    va_start(rest, option);
    unsigned long arguments[4];
    for (unsigned long& argument : arguments)
        argument = va_arg(rest, unsigned long);
    va_end(rest);
    // Once: a child forked after it inherits the flag.
    static bool raised = false;
    if (option == PR_SET_NO_NEW_PRIVS && !raised && faultIs("request-before-ffmpeg")) {
        raised = true;
        ::raise(SIGTERM);
    }
    return next<int (*)(int, ...)>("prctl")(option, arguments[0], arguments[1], arguments[2],
                                            arguments[3]);
}
