// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the converter: records, in order, each flush of a file or folder and each name a
// file is given, with whether the named file carries a given title and whether a watched file is
// still there. Built without sanitizers, so it loads into any program; it takes itself out of the
// environment at once, so the converter's own children run without it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Plain pointers into the environment: they outlive every destructor, the recorder's own included.
const char* recordPath = nullptr;
const char* title = "";
const char* watched = "";

__attribute__((constructor)) void takeSettings()
{
    recordPath = std::getenv("DREVOLK_RECORD");
    if (const char* text = std::getenv("DREVOLK_RECORD_TITLE"))
        title = text;
    if (const char* path = std::getenv("DREVOLK_RECORD_WATCH"))
        watched = path;
    ::unsetenv("LD_PRELOAD");
}

void record(const std::string& line)
{
    if (recordPath == nullptr)
        return;
    const int saved = errno;
    const char* watchedState = ::access(watched, F_OK) == 0 ? "kept" : "gone";
    if (std::FILE* file = std::fopen(recordPath, "a")) {
        std::fprintf(file, "%s watched=%s\n", line.c_str(), watchedState);
        std::fclose(file);
    }
    errno = saved;
}

std::string inodeOf(const struct stat& status)
{
    return std::to_string(status.st_ino);
}

// The file at `path` (relative to `folder`): its inode, and whether its first bytes hold the title.
std::string describe(int folder, const char* path)
{
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "unreadable";
    struct stat status = {};
    ::fstat(fd, &status);
    std::string start(65536, '\0');
    const ssize_t count = ::read(fd, start.data(), start.size());
    ::close(fd);
    start.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    const bool tagged = *title != '\0' && start.find(title) != std::string::npos;
    return inodeOf(status) + (tagged ? " tagged" : " untagged");
}

std::string baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    struct stat status = {};
    ::fstat(fd, &status);
    record(S_ISDIR(status.st_mode) ? "flush folder" : "flush file " + inodeOf(status));
    return real<int (*)(int)>("fsync")(fd);
}

int linkat(int oldFolder, const char* oldPath, int newFolder, const char* newPath, int flags)
{
    record("name " + baseName(newPath) + " " + describe(oldFolder, oldPath));
    return real<int (*)(int, const char*, int, const char*, int)>("linkat")(
        oldFolder, oldPath, newFolder, newPath, flags);
}

int link(const char* oldPath, const char* newPath)
{
    record("name " + baseName(newPath) + " " + describe(AT_FDCWD, oldPath));
    return real<int (*)(const char*, const char*)>("link")(oldPath, newPath);
}

int rename(const char* oldPath, const char* newPath)
{
    record("name " + baseName(newPath) + " " + describe(AT_FDCWD, oldPath));
    return real<int (*)(const char*, const char*)>("rename")(oldPath, newPath);
}

__attribute__((destructor)) void recordExit()
{
    record("exit");
}

} // extern "C"
