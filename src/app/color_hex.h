// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace drevolk {

// "&H" and the upper-case hex digits without leading zeros; a negative value as its 32-bit two's
// complement.
std::string Long2Hex(std::int32_t LongColor);
// The colour number r + 256 g + 65536 B in Long2Hex's notation; nothing when a channel is not a
// byte.
std::optional<std::string> RGB2Hex(std::int16_t r, std::int16_t g, std::int16_t B);
// Reads Long2Hex's notation back as a number; nothing when the text is not in it.
std::optional<std::int32_t> hexToLong(const std::string& text);

} // namespace drevolk
