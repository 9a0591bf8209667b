// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/utf8.h"

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

// Texts are byte strings: one character per byte, positions 1-based where the program counts them.
namespace drevolk {

// Every occurrence of `from` replaced by `to`, found left to right without overlap in one pass; the
// replacement is not searched again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// 1-based position of the first `needle` at or after 1-based `start`, or 0 when there is none.
std::size_t instr(std::string_view haystack, std::string_view needle, std::size_t start = 1);
// The same, with ASCII letters compared without regard to case.
std::size_t instrNoCase(std::string_view haystack, std::string_view needle, std::size_t start = 1);

// An ASCII control character: it may end or break a line of a protocol or a file.
bool isControlCharacter(char c);
bool holdsControlCharacter(std::string_view bytes);
// Shows bytes as UTF-8 when they are valid UTF-8, else one Latin-1 character per byte.
QString toDisplayText(std::string_view bytes);
// What the user typed, as the bytes the program works with.
std::string fromDisplayText(const QString& text);

} // namespace drevolk
