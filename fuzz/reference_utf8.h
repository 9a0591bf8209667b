// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace drevolk::fuzz {

// Whether `bytes` decodes as UTF-8 to code points that round-trip: written by decoding each
// sequence and checking the value it gives, unlike the program's check of byte ranges.
inline bool decodesAsUtf8(std::string_view bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[at]);
        std::size_t length = 1;
        std::uint32_t value = lead;
        std::uint32_t smallest = 0;
        if (lead >= 0xF0) {
            length = 4;
            value = lead & 0x07u;
            smallest = 0x10000;
        }
        else if (lead >= 0xE0) {
            length = 3;
            value = lead & 0x0Fu;
            smallest = 0x800;
        }
        else if (lead >= 0xC0) {
            length = 2;
            value = lead & 0x1Fu;
            smallest = 0x80;
        }
        else if (lead >= 0x80) {
            return false;
        }
        if (lead >= 0xF8 || bytes.size() - at < length)
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<std::uint8_t>(bytes[at + i]);
            if ((next & 0xC0u) != 0x80u)
                return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

} // namespace drevolk::fuzz
