// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/staged_file.h"

#include "common/umask.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr std::string_view HiddenPrefix = ".drevolk-";

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string hiddenNameIn(const std::string& folder)
{
    static constexpr std::string_view Digits = "0123456789abcdef";
    std::string name = folder + '/' + std::string(HiddenPrefix);
    for (int i = 0; i < 12; ++i)
        name += Digits[QRandomGenerator::global()->bounded(16)];
    return name;
}

// The permissions an ordinary new file gets.
mode_t creationMode()
{
    return 0666 & ~currentUmask();
}

} // namespace

StagedFile::StagedFile(int fd, std::string hiddenPath) : fd_(fd), hiddenPath_(std::move(hiddenPath))
{
}

StagedFile::~StagedFile()
{
    ::close(fd_);
    if (!committed_ && !hiddenPath_.empty())
        ::unlink(hiddenPath_.c_str());
}

std::unique_ptr<StagedFile> StagedFile::createFor(const std::string& targetPath,
                                                  std::error_code& error)
{
    const int fd = ::open(folderOf(targetPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        error.clear();
        return std::unique_ptr<StagedFile>(new StagedFile(fd, {}));
    }
    // Kernels without unnamed files take the flag for a directory open; some file systems refuse
    // it.
    if (errno == EISDIR || errno == EOPNOTSUPP)
        return createHiddenFor(targetPath, error);
    error = lastError();
    return nullptr;
}

std::unique_ptr<StagedFile> StagedFile::createHiddenFor(const std::string& targetPath,
                                                        std::error_code& error)
{
    std::string pattern = folderOf(targetPath) + '/' + std::string(HiddenPrefix) + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    ::fchmod(fd, creationMode());
    error.clear();
    return std::unique_ptr<StagedFile>(new StagedFile(fd, std::move(pattern)));
}

std::error_code StagedFile::append(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code StagedFile::restart()
{
    ++restarts_;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return lastError();
    return {};
}

std::error_code StagedFile::commit(const std::string& path)
{
    if (committed_)
        return std::make_error_code(std::errc::operation_not_permitted);
    std::error_code error;
    if (!hiddenPath_.empty()) {
        if (::rename(hiddenPath_.c_str(), path.c_str()) != 0)
            error = lastError();
    }
    else {
        error = linkUnnamedAs(path);
        if (error == std::errc::file_exists)
            error = replaceWithLink(path);
    }
    committed_ = !error;
    return error;
}

std::error_code StagedFile::linkUnnamedAs(const std::string& path) const
{
    // Linking through /proc needs no privilege; linking the descriptor itself does.
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return lastError();
    if (::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return {};
    return lastError();
}

std::error_code StagedFile::replaceWithLink(const std::string& path) const
{
    // A link cannot replace a file; a rename can, in one step, so the old file stays whole until
    // then.
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = hiddenNameIn(folder);
        const std::error_code linked = linkUnnamedAs(temporary);
        if (linked == std::errc::file_exists)
            continue;
        if (linked)
            return linked;
        if (::rename(temporary.c_str(), path.c_str()) == 0)
            return {};
        const std::error_code renamed = lastError();
        ::unlink(temporary.c_str());
        return renamed;
    }
    return std::make_error_code(std::errc::file_exists);
}

} // namespace drevolk
