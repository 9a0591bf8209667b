// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/staged_file.h"

#include "common/umask.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr std::string_view HiddenPrefix = ".drevolk-";

// This has to be called straight after the failing call, before anything else can overwrite errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::string folderOf(const std::string& path)
{
    // "a/b/c" gives "a/b", "c" gives ".", and "/c" gives "/".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The permissions an ordinary new file gets.
mode_t creationMode()
{
    // With a umask of 022 this is 0644.
    return 0666 & ~currentUmask();
}

// Kept bytes are taken up only with a version the server can be asked for, and only as many as
// the file can hold.
bool canTakeUp(const KeptNote& note, std::int64_t held)
{
    // A note length of 0 sets no upper bound; with a length of 1000, holding 1200 bytes is
    // refused.
    return !note.validator.empty() && held > 0 && (note.length == 0 || held <= note.length);
}

} // namespace

StagedFile::StagedFile(int fd, std::string path, std::string target)
    : fd_(fd), path_(std::move(path)), keptFor_(std::move(target))
{
}

StagedFile::~StagedFile()
{
    // Removed while still held, so that no other read can have taken the name meanwhile.
    if (!committed_ && !kept_) {
        ::unlink(path_.c_str());
        // A hidden file has no kept note to remove.
        if (!keptFor_.empty())
            ::unlink(keptNotePath(keptFor_).c_str());
    }
    ::close(fd_);
}

std::unique_ptr<StagedFile> StagedFile::createFor(const std::string& targetPath,
                                                  std::error_code& error)
{
    std::string path = keptDownloadPath(targetPath);
    // There is no O_EXCL, so a staging file an earlier download left is opened with its bytes in
    // place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, creationMode());
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    // Two reads of one file at once would write over each other's bytes.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        // The lock is released only when the descriptor is closed, in the destructor.
        return createHiddenFor(targetPath, error);
    }
    std::unique_ptr<StagedFile> staged(new StagedFile(fd, std::move(path), targetPath));
    // Seeking to the end gives the size and also places later appends after any bytes taken up.
    const off_t held = ::lseek(fd, 0, SEEK_END);
    const auto note = readKeptNote(targetPath);
    if (held > 0 && note && canTakeUp(*note, held)) {
        staged->takenUp_ = note;
        staged->held_ = held;
    }
    else if (held != 0) {
        // Bytes that cannot be taken up are discarded. If that fails, returning nullptr destroys
        // staged, which removes the staging file and its note.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            error = lastError();
            return nullptr;
        }
    }
    error.clear();
    return staged;
}

std::unique_ptr<StagedFile> StagedFile::createHiddenFor(const std::string& targetPath,
                                                        std::error_code& error)
{
    std::string pattern = folderOf(targetPath) + '/' + std::string(HiddenPrefix) + "XXXXXX";
    // mkostemp fills in the XXXXXX within pattern, so the path kept is the real name; fchmod
    // widens the creation mode to that of an ordinary new file.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    ::fchmod(fd, creationMode());
    error.clear();
    return std::unique_ptr<StagedFile>(new StagedFile(fd, std::move(pattern), {}));
}

std::error_code StagedFile::append(const char* data, std::size_t size)
{
    // Short writes are continued from where they stopped, and EINTR retries the same write.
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
    // The count goes up even when the truncation fails.
    ++restarts_;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        return lastError();
    return {};
}

std::error_code StagedFile::note(const KeptNote& note)
{
    if (keptFor_.empty())
        return {};
    return writeKeptNote(keptFor_, note);
}

std::error_code StagedFile::commit(const std::string& path)
{
    // A file can be committed or kept only once, and never both.
    if (committed_ || kept_)
        return std::make_error_code(std::errc::operation_not_permitted);
    if (::rename(path_.c_str(), path.c_str()) != 0)
        return lastError();
    committed_ = true;
    // Once the bytes are in place under their name, the note that was kept for them is removed.
    if (!keptFor_.empty())
        ::unlink(keptNotePath(keptFor_).c_str());
    return {};
}

std::error_code StagedFile::keep()
{
    if (committed_ || keptFor_.empty())
        return std::make_error_code(std::errc::operation_not_permitted);
    // kept_ is set before fsync, so the destructor leaves the file in place even when the flush
    // fails.
    kept_ = true;
    if (::fsync(fd_) != 0)
        return lastError();
    // Bytes without a note are never taken up, so there is none to flush.
    if (::access(keptNotePath(keptFor_).c_str(), F_OK) != 0)
        return {};
    return flushKeptNote(keptFor_);
}

} // namespace drevolk
