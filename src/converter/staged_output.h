// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace drevolk {

// Where ffmpeg writes a conversion's output until it has succeeded: a file in the output's folder
// that has no name there, so a converter killed at any moment leaves nothing behind. When ffmpeg
// must read the format from the file's name, or the file system refuses unnamed files, it is a
// hidden file with the output's extension instead, removed on every ending but a kill. Hidden
// names carry the pid of the converter that made them, so that one left by a killed converter is
// known for what it is and removed at the next conversion in that folder.
class StagedOutput {
public:
    // Removes the hidden files that converters no longer running left in the output's folder.
    static void removeLeftovers(const std::string& output);

    // Null with `error` set when no file can be made in that folder.
    static std::unique_ptr<StagedOutput> createFor(const std::string& output, bool nameless,
                                                   std::string& error);
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput();

    // The path ffmpeg is given to write to.
    const std::string& target() const { return target_; }
    // The descriptor ffmpeg must inherit for `target` to reach the file; -1 when it has a name.
    int inheritedFd() const { return fd_; }

    // The target's size now; nothing when it cannot be told.
    std::optional<off_t> size() const;
    // Why the target is not `bytes` long, every byte written (no hole); nothing when it is.
    std::optional<std::string> changedSince(std::optional<off_t> bytes) const;
    // The size the check found, held for changedSinceChecked.
    void noteChecked(std::optional<off_t> bytes) { checkedBytes_ = bytes; }
    std::optional<std::string> changedSinceChecked() const { return changedSince(checkedBytes_); }

    // Gives the output its name in one step: an earlier file of that name stays whole until then,
    // and is kept when `replace` is false. False with `error` set when it could not.
    bool commit(const std::string& output, bool replace, std::string& error);

private:
    StagedOutput(int fd, std::string target, std::string hiddenPath);

    bool commitUnnamed(const std::string& output, bool replace, std::string& error);
    bool commitHidden(const std::string& output, bool replace, std::string& error);

    int fd_;
    std::string target_;
    std::string hiddenPath_;
    bool committed_ = false;
    std::optional<off_t> checkedBytes_;
};

} // namespace drevolk
