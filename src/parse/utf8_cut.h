// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace drevolk {

// True when `bytes` is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// How many leading bytes of `text` to keep so that at most `limit` remain. When the text is valid
// UTF-8 a character that the limit would split is left out whole; any other text is cut at the
// limit, byte by byte.
std::size_t wholeCharacterCut(std::string_view text, std::size_t limit);

} // namespace drevolk
