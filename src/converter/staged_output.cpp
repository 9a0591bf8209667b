// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/staged_output.h"

#include "common/umask.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <signal.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace drevolk {

namespace {

constexpr std::string_view HiddenPrefix = "/.drevolk-";
// The name the kernel gives a running converter.
constexpr std::string_view ProgramName = "avf.dll";

// Examples: "song.mp3" gives ".", "/song.mp3" gives "/", "/a/b.mp3" gives "/a".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ".mp3" of "/a/b.c/My Song.mp3"; empty when the name has none.
std::string extensionOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder, so "/a.b/song" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

// Reads errno, so it must be called before anything else can change it.
std::string lastError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// The permissions an ordinary new file gets.
mode_t creationMode()
{
    // A umask of 022 gives 0644.
    return 0666 & ~currentUmask();
}

std::string hiddenPrefix(const std::string& folder)
{
    // For pid 4242 in "/music" this gives "/music/.drevolk-4242-"; the dash after the pid lets
    // ownerOf find where the number ends.
    return folder + std::string(HiddenPrefix) + std::to_string(::getpid()) + "-";
}

// The pid in a hidden name of ours (".drevolk-PID-…"); nothing for any other name.
std::optional<pid_t> ownerOf(std::string_view name)
{
    const std::string_view opening = HiddenPrefix.substr(1);
    if (name.substr(0, opening.size()) != opening)
        return std::nullopt;
    name.remove_prefix(opening.size());
    pid_t pid = 0;
    // ".drevolk-4242-x" gives 4242; ".drevolk-4242", ".drevolk-0-x" and a name with no digits
    // after the prefix give nothing.
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end == name.data() || end == name.data() + name.size() ||
        *end != '-' || pid <= 0)
        return std::nullopt;
    return pid;
}

bool convertingNow(pid_t pid)
{
    // Signal 0 only tests whether the pid exists; EPERM means it exists under another user, so
    // only other failures rule it out.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    // A live pid may have been reused by another program, so only the command name decides; an
    // unreadable comm leaves `name` empty and gives false.
    return name == ProgramName;
}

} // namespace

void StagedOutput::removeLeftovers(const std::string& output)
{
    const std::string folder = folderOf(output);
    DIR* listing = ::opendir(folder.c_str());
    // A folder that cannot be listed is no error: nothing is removed.
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const auto owner = ownerOf(entry->d_name);
        // Other names, and hidden files whose converter still runs, this process included, are
        // left alone.
        if (!owner || convertingNow(*owner))
            continue;
        struct stat found;
        // AT_SYMLINK_NOFOLLOW keeps a link from passing as its target, so only regular files are
        // removed.
        if (::fstatat(::dirfd(listing), entry->d_name, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(found.st_mode))
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

StagedOutput::StagedOutput(int fd, std::string target, std::string hiddenPath)
    : fd_(fd), target_(std::move(target)), hiddenPath_(std::move(hiddenPath))
{
}

StagedOutput::~StagedOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
    // An unnamed file goes with its last descriptor; a hidden one must be unlinked unless commit
    // gave it the output's name.
    if (!committed_ && !hiddenPath_.empty())
        ::unlink(hiddenPath_.c_str());
}

std::unique_ptr<StagedOutput> StagedOutput::createFor(const std::string& output, bool nameless,
                                                      std::string& error)
{
    const std::string folder = folderOf(output);
    // ffmpeg reaches an unnamed file only through /proc; the descriptor is left open across its
    // exec on purpose.
    if (nameless && ::access("/proc/self/fd", X_OK) == 0) {
        // Without O_CLOEXEC the descriptor keeps its number in ffmpeg, the number the /proc path
        // names.
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0666);
        if (fd >= 0)
            return std::unique_ptr<StagedOutput>(
                new StagedOutput(fd, "/proc/self/fd/" + std::to_string(fd), {}));
        // These two mean unnamed files are not supported here, so a hidden file is tried instead;
        // any other failure ends here.
        if (errno != EISDIR && errno != EOPNOTSUPP) {
            error = lastError("cannot write in the output's folder");
            return nullptr;
        }
    }
    const std::string extension = extensionOf(output);
    std::string hidden = hiddenPrefix(folder) + "XXXXXX" + extension;
    // The six X's become a unique part and the extension's length of suffix stays after them, so
    // ffmpeg still sees the output's extension.
    const int fd = ::mkostemps(hidden.data(), static_cast<int>(extension.size()), O_CLOEXEC);
    if (fd < 0) {
        error = lastError("cannot write in the output's folder");
        return nullptr;
    }
    ::fchmod(fd, creationMode());
    ::close(fd);
    // The descriptor is closed because ffmpeg opens the file by its name; fd_ of -1 tells the
    // destructor there is none.
    return std::unique_ptr<StagedOutput>(new StagedOutput(-1, hidden, hidden));
}

std::optional<off_t> StagedOutput::size() const
{
    struct stat status = {};
    // For an unnamed file the /proc path leads to the open file, so this serves both kinds.
    if (::stat(target_.c_str(), &status) != 0)
        return std::nullopt;
    return status.st_size;
}

std::optional<std::string> StagedOutput::changedSince(std::optional<off_t> bytes) const
{
    const int fd = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    // A size that could not be told earlier counts as a change.
    if (fd < 0 || !bytes) {
        const std::string why = lastError("the output cannot be read again");
        if (fd >= 0)
            ::close(fd);
        return why;
    }
    // SEEK_HOLE gives the first hole and the end of the file counts as one: an 8192-byte file
    // fully written answers 8192 and passes, one with a hole at 4096 answers 4096.
    struct stat status = {};
    std::optional<std::string> why;
    if (::fstat(fd, &status) != 0)
        why = lastError("the output cannot be read again");
    else if (status.st_size != *bytes)
        why = "the output changed after it was checked: it holds " +
              std::to_string(status.st_size) + " bytes, not " + std::to_string(*bytes);
    else if (const off_t hole = ::lseek(fd, 0, SEEK_HOLE); hole >= 0 && hole < status.st_size)
        why = "the output changed after it was checked: it has a hole at byte " +
              std::to_string(hole);
    ::close(fd);
    return why;
}

bool StagedOutput::commit(const std::string& output, bool replace, std::string& error)
{
    committed_ = hiddenPath_.empty() ? commitUnnamed(output, replace, error)
                                     : commitHidden(output, replace, error);
    return committed_;
}

bool StagedOutput::commitUnnamed(const std::string& output, bool replace, std::string& error)
{
    if (!replace) {
        // AT_SYMLINK_FOLLOW follows the /proc link to the open file; an existing `output` makes
        // this fail and stays as it was.
        if (::linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, output.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        error = lastError("cannot name the output");
        return false;
    }
    // A link cannot replace a file, a rename can: the file gets a hidden name first, for a moment.
    const std::string prefix = hiddenPrefix(folderOf(output));
    // Names "…-4242-0", "…-4242-1" and so on match ownerOf, so a kill before the rename leaves a
    // leftover that removeLeftovers knows; up to 100 taken names are skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string hidden = prefix + std::to_string(attempt);
        if (::linkat(AT_FDCWD, target_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            error = lastError("cannot name the output");
            return false;
        }
        // rename replaces `output` in one step; on failure the extra link is removed and the
        // earlier file is untouched.
        if (::rename(hidden.c_str(), output.c_str()) == 0)
            return true;
        error = lastError("cannot name the output");
        ::unlink(hidden.c_str());
        return false;
    }
    error = "cannot name the output: no free hidden name";
    return false;
}

bool StagedOutput::commitHidden(const std::string& output, bool replace, std::string& error)
{
    // rename puts the hidden file over `output` in one step; without `replace`, link fails on an
    // existing `output`, and the hidden name goes only once the link holds.
    if (replace) {
        if (::rename(hiddenPath_.c_str(), output.c_str()) == 0)
            return true;
    }
    else if (::link(hiddenPath_.c_str(), output.c_str()) == 0) {
        ::unlink(hiddenPath_.c_str());
        return true;
    }
    // The hidden file is then left to the destructor to remove.
    error = lastError("cannot name the output");
    return false;
}

} // namespace drevolk
