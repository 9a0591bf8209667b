// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/color_hex.h"

#include <charconv>
#include <cstdio>

namespace drevolk {

std::string Long2Hex(std::int32_t LongColor)
{
    char digits[16];
    // The unsigned cast makes "%X" print a negative value as its two's complement, so -1 gives
    // "&HFFFFFFFF"; 16 bytes hold eight digits and the terminator.
    std::snprintf(digits, sizeof digits, "%X", static_cast<std::uint32_t>(LongColor));
    return std::string("&H") + digits;
}

std::optional<std::string> RGB2Hex(std::int16_t r, std::int16_t g, std::int16_t B)
{
    const auto isByte = [](std::int16_t channel) { return channel >= 0 && channel <= 255; };
    if (!isByte(r) || !isByte(g) || !isByte(B))
        return std::nullopt;
    // The channels are promoted to int, so the sum cannot overflow: (255,0,0) gives 255, "&HFF";
    // (0,0,1) gives 65536, "&H10000".
    return Long2Hex(r + 256 * g + 65536 * B);
}

std::optional<std::int32_t> hexToLong(const std::string& text)
{
    // Lengths 3 to 10 allow "&H" and one to eight digits. from_chars must consume them all, and
    // the cast back restores negatives, so "&HFFFFFFFF" reads as -1.
    if (text.size() < 3 || text.size() > 10 || text.compare(0, 2, "&H") != 0)
        return std::nullopt;
    std::uint32_t value = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace drevolk
