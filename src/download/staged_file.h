// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/async_read.h"
#include "download/kept_download.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace drevolk {

// Bytes being received for a file, staged under the file's kept name in its folder (see
// keptDownloadPath) with a note of what taking them up needs. A staging file that is neither
// committed nor kept is removed when it goes; a kill leaves it for a later download to take up.
// `commit` puts the bytes in place under their own name at once.
class StagedFile : public ReceivedContent {
public:
    // The staging file of `targetPath`, holding the bytes an earlier download kept there when
    // they can be taken up (see takenUp), else none. Where another read of the same file stages
    // under the kept name already, a private hidden file that is never kept. nullptr with `error`
    // set when none can be made there.
    static std::unique_ptr<StagedFile> createFor(const std::string& targetPath,
                                                 std::error_code& error);
    // Always a private hidden file, never kept.
    static std::unique_ptr<StagedFile> createHiddenFor(const std::string& targetPath,
                                                       std::error_code& error);

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() override;

    // Appends all of `data`; the error of the write that failed, else none.
    std::error_code append(const char* data, std::size_t size);
    // Drops every byte staged so far, for a transfer that starts over.
    std::error_code restart();
    // Notes what taking these bytes up needs, for a later download; a private file notes nothing.
    std::error_code note(const KeptNote& note);
    std::error_code commit(const std::string& path) override;
    std::error_code keep() override;

    // The staging file, open for reading too, so the bytes can be taken while more arrive.
    int fd() const { return fd_; }
    // How often the staged bytes were dropped by restart.
    std::uint32_t restarts() const { return restarts_; }
    // The note of the bytes an earlier download kept, when this file starts with them.
    const std::optional<KeptNote>& takenUp() const { return takenUp_; }
    // How many bytes it held when it was made.
    std::int64_t held() const { return held_; }
    const std::string& path() const { return path_; }

private:
    StagedFile(int fd, std::string path, std::string target);

    int fd_;
    std::string path_;
    // The file the bytes are meant for when they are staged under its kept name; empty for a
    // private file.
    std::string keptFor_;
    std::optional<KeptNote> takenUp_;
    std::int64_t held_ = 0;
    std::uint32_t restarts_ = 0;
    bool committed_ = false;
    bool kept_ = false;
};

} // namespace drevolk
