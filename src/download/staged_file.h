// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/async_read.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace drevolk {

// Bytes being received for a file, staged in that file's folder. The staging file has no name where
// the file system allows it, so a killed program leaves nothing behind; elsewhere it is a hidden
// file that every ending but a kill removes. `commit` puts the bytes in place under their name at
// once.
class StagedFile : public ReceivedContent {
public:
    // A staging file in the folder of `targetPath`, unnamed where possible; nullptr with `error`
    // set when none can be made there.
    static std::unique_ptr<StagedFile> createFor(const std::string& targetPath,
                                                 std::error_code& error);
    // Always the hidden named kind, as on a file system that refuses unnamed files.
    static std::unique_ptr<StagedFile> createHiddenFor(const std::string& targetPath,
                                                       std::error_code& error);

    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile() override;

    // Appends all of `data`; the error of the write that failed, else none.
    std::error_code append(const char* data, std::size_t size);
    // Drops every byte staged so far, for a transfer that starts over.
    std::error_code restart();
    std::error_code commit(const std::string& path) override;

    // The staging file, open for reading too, so the bytes can be taken while more arrive.
    int fd() const { return fd_; }
    // How often the staged bytes were dropped by restart.
    std::uint32_t restarts() const { return restarts_; }

    // The name of the hidden staging file, empty for an unnamed one.
    const std::string& hiddenPath() const { return hiddenPath_; }

private:
    StagedFile(int fd, std::string hiddenPath);

    std::error_code linkUnnamedAs(const std::string& path) const;
    std::error_code replaceWithLink(const std::string& path) const;

    int fd_;
    std::string hiddenPath_;
    std::uint32_t restarts_ = 0;
    bool committed_ = false;
};

} // namespace drevolk
