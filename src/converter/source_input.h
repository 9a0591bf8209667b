// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace drevolk {

// The bytes of a source, read once from start to end.
class SourceInput {
public:
    virtual ~SourceInput() = default;
    // Like read(2): the bytes copied, 0 at the end, -1 with errno set when they cannot be had.
    virtual int read(unsigned char* into, int size) = 0;
    // Passes over the next `count` bytes without copying them: the count passed over, fewer at
    // the end, -1 with errno set when they cannot be had.
    virtual std::int64_t skip(std::int64_t count) = 0;
};

// What arrives on a pipe, taken over and closed with this; what is skipped is thrown away in the
// kernel.
class PipeInput : public SourceInput {
public:
    explicit PipeInput(int pipe);
    ~PipeInput() override;
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;

    int read(unsigned char* into, int size) override;
    std::int64_t skip(std::int64_t count) override;

private:
    const int pipe_;
    const int nothing_;
};

// A whole file; what is skipped is never read.
class FileInput : public SourceInput {
public:
    // Check `opened()` before reading.
    explicit FileInput(const std::string& path);
    ~FileInput() override;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    bool opened() const { return fd_ >= 0; }
    int read(unsigned char* into, int size) override;
    std::int64_t skip(std::int64_t count) override;

private:
    const int fd_;
    std::int64_t position_ = 0;
    std::int64_t size_ = 0;
};

} // namespace drevolk
