// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/text_accumulator.h"

#include <algorithm>
#include <cstring>

namespace drevolk {

// The limit is clamped on construction as in setLimit, so a negative limit becomes 0 and one past
// LargestLimit becomes LargestLimit.
TextAccumulator::TextAccumulator(std::int32_t limit)
{
    setLimit(limit);
}

bool TextAccumulator::AppendText(std::string_view text)
{
    if (text.empty())
        return true;
    // The first test keeps the subtraction from going negative. With length 10 and limit 16, a
    // 7-byte piece is refused while a 6-byte piece fits exactly.
    if (length_ > limit_ || text.size() > static_cast<std::size_t>(limit_ - length_))
        return false;
    const auto n = static_cast<std::int32_t>(text.size());
    if (length_ + n > capacity_) {
        // The needed length is at most limit_, so doubling it stays within 32 bits: 1073741823
        // doubled is 2147483646.
        const std::int32_t capacity = (length_ + n) * 2;
        char* grown =
            static_cast<char*>(std::realloc(buffer_.get(), static_cast<std::size_t>(capacity)));
        if (grown == nullptr)
            return false;
        // realloc has already taken over or freed the old block, so it is released from the owner
        // without being freed. On failure the old block stays owned and unchanged.
        static_cast<void>(buffer_.release());
        buffer_.reset(grown);
        capacity_ = capacity;
    }
    std::memcpy(buffer_.get() + length_, text.data(), text.size());
    length_ += n;
    return true;
}

std::string TextAccumulator::GetText() const
{
    // An empty accumulator may hold no buffer at all, so the pointer is not read.
    if (length_ == 0)
        return {};
    return std::string(buffer_.get(), static_cast<std::size_t>(length_));
}

void TextAccumulator::ResetText()
{
    buffer_.reset();
    length_ = 0;
    capacity_ = 0;
}

std::string TextAccumulator::AllocTextBuffer(std::int32_t n)
{
    return std::string(static_cast<std::size_t>(std::max(n, 0)), '\0');
}

void TextAccumulator::setLimit(std::int32_t limit)
{
    limit_ = std::clamp(limit, 0, LargestLimit);
}

TextAccumulator& processTextAccumulator()
{
    // A function-local static, built on the first call and shared by every caller after it.
    static TextAccumulator accumulator;
    return accumulator;
}

} // namespace drevolk
