// SPDX-License-Identifier: GPL-3.0-or-later
// The text accumulator driven by any sequence of appends, resets and limit changes, against a
// std::string and the doubling rule of its capacity.
#include "fetch/text_accumulator.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// Reads the operations one byte at a time from the input.
class Script {
public:
    Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return done() ? 0 : data_[at_++]; }
    std::string_view piece(std::size_t length)
    {
        length = std::min(length, size_ - at_);
        const std::string_view text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Script script(data, size);
    drevolk::TextAccumulator accumulator(script.byte() * 16);
    std::string expected;
    std::int32_t capacity = 0;
    while (!script.done()) {
        switch (script.byte() % 4) {
        case 0: {
            const std::string_view piece = script.piece(script.byte());
            const bool fits =
                expected.size() + piece.size() <= static_cast<std::size_t>(accumulator.limit());
            require(accumulator.AppendText(piece) == (fits || piece.empty()));
            if (fits && !piece.empty()) {
                expected += piece;
                const auto needed = static_cast<std::int32_t>(expected.size());
                if (needed > capacity)
                    capacity = needed * 2;
            }
            break;
        }
        case 1:
            accumulator.ResetText();
            expected.clear();
            capacity = 0;
            break;
        case 2:
            require(accumulator.GetText() == expected);
            break;
        case 3:
            // A limit below the text already held refuses every further piece.
            accumulator.setLimit(script.byte() * 8);
            break;
        }
        require(accumulator.TextLength() == static_cast<std::int32_t>(expected.size()));
        require(accumulator.TextCapacity() == capacity);
        require(accumulator.TextLength() <= accumulator.TextCapacity());
    }
    require(accumulator.GetText() == expected);
    return 0;
}
