// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>

namespace drevolk {

// Copies a file that is still being written to a pipe, as far as its bytes have arrived and no
// further, without ever waiting: the pipe is written only when it has room. The pipe is closed
// once the file is whole and every byte is through, so its reader sees the end only then.
class InputFeeder {
public:
    // Takes ownership of both descriptors: `sourceFd` is read at offsets, `pipeFd` is the
    // non-blocking write end.
    InputFeeder(int sourceFd, int pipeFd);
    ~InputFeeder();
    InputFeeder(const InputFeeder&) = delete;
    InputFeeder& operator=(const InputFeeder&) = delete;

    // The file now holds `bytes` bytes.
    void arrived(std::int64_t bytes);
    // No more bytes will come.
    void whole();
    // The reader is gone, or reading the file failed: nothing more is fed.
    bool broken() const { return broken_; }
    std::int64_t fed() const { return fed_; }

private:
    void feed();
    void closePipe();

    int sourceFd_;
    int pipeFd_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::int64_t arrived_ = 0;
    std::int64_t fed_ = 0;
    bool whole_ = false;
    bool broken_ = false;
};

} // namespace drevolk
