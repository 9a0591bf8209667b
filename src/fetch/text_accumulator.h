// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace drevolk {

// Collects a response body that arrives in many pieces into one text in linear time. The capacity
// grows to twice the length needed, and only when the needed length exceeds it. Bounded: a piece
// that would take the text past the limit is refused, so a hostile server cannot exhaust memory.
class TextAccumulator {
public:
    static constexpr std::int32_t DefaultLimit = 64 * 1024 * 1024;
    // The doubled capacity must fit a 32-bit count.
    static constexpr std::int32_t LargestLimit = 1073741823;

    explicit TextAccumulator(std::int32_t limit = DefaultLimit);
    TextAccumulator(const TextAccumulator&) = delete;
    TextAccumulator& operator=(const TextAccumulator&) = delete;

    // Adds `text` after the collected text. Returns false, and changes nothing, when the collected
    // text would pass the limit or storage for it cannot be had.
    bool AppendText(std::string_view text);
    // An independent copy of the collected text.
    std::string GetText() const;
    // Empties the accumulator and releases its storage.
    void ResetText();
    // A text of exactly `n` characters (none for a negative `n`) whose content does not matter.
    static std::string AllocTextBuffer(std::int32_t n);

    std::int32_t TextLength() const { return length_; }
    std::int32_t TextCapacity() const { return capacity_; }
    std::int32_t limit() const { return limit_; }
    // Clamped to LargestLimit. Text already collected stays.
    void setLimit(std::int32_t limit);

private:
    struct Release {
        void operator()(char* storage) const { std::free(storage); }
    };
    // Grown with realloc: large blocks move by remapping, so a growth copies nothing it need not.
    std::unique_ptr<char, Release> buffer_;
    std::int32_t length_ = 0;
    std::int32_t capacity_ = 0;
    std::int32_t limit_;
};

// The one accumulator of the process; the page fetcher collects every body in it.
TextAccumulator& processTextAccumulator();

} // namespace drevolk
