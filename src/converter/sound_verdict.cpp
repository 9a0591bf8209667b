// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace drevolk {

namespace {

constexpr double RelativeTolerance = 0.01;
constexpr double AbsoluteToleranceSeconds = 0.5;

} // namespace

// Joins what was asked; only 1 channel gives "1 channels", and with both unset the text is
// "sound".
std::string describe(const AskedSound& asked)
{
    std::string text;
    if (asked.sampleRate)
        text += std::to_string(*asked.sampleRate) + " Hz";
    if (asked.channels)
        text += (text.empty() ? "" : ", ") + std::to_string(*asked.channels) + " channels";
    return text.empty() ? "sound" : text;
}

std::optional<std::string> lengthMismatch(double outputSeconds, double sourceSeconds)
{
    // The larger of 1 % and half a second: a 30 s source allows 0.5 s, a 200 s source 2 s.
    const double allowed = std::max(sourceSeconds * RelativeTolerance, AbsoluteToleranceSeconds);
    if (std::abs(outputSeconds - sourceSeconds) <= allowed)
        return std::nullopt;
    // snprintf cuts a longer text to the buffer rather than writing past it.
    char text[96];
    std::snprintf(text, sizeof text, "the output lasts %.2f s, its source's sound %.2f s",
                  outputSeconds, sourceSeconds);
    return text;
}

} // namespace drevolk
