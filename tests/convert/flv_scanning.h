// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/flv_sound.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace drevolk::test {

// Hands `size` bytes over to a scanner in pieces of `piece`, passing over what it may pass when
// `passing`, as a reader that skips does.
inline FlvSoundScanner scanInPieces(const unsigned char* data, std::size_t size, std::size_t piece,
                                    bool passing)
{
    FlvSoundScanner scanner;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t left = size - at;
        if (passing && scanner.skippable() > 0) {
            const auto passed =
                static_cast<std::size_t>(std::min<std::uint64_t>(scanner.skippable(), left));
            scanner.pass(passed);
            at += passed;
            continue;
        }
        const std::size_t seen = std::min(piece, left);
        scanner.see(data + at, seen);
        at += seen;
    }
    return scanner;
}

} // namespace drevolk::test
