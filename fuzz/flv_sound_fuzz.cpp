// SPDX-License-Identifier: GPL-3.0-or-later
// The FLV sound scanner over any bytes, as they arrive from a download: handed over in pieces of
// any size, it measures the same sound whether what it may pass over is passed or seen.
#include "convert/flv_scanning.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

// The first byte sets the size of the pieces; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const drevolk::FlvSoundScanner seeing =
        drevolk::test::scanInPieces(data + 1, size - 1, piece, false);
    const drevolk::FlvSoundScanner passing =
        drevolk::test::scanInPieces(data + 1, size - 1, piece, true);
    require(seeing.kind() == passing.kind());
    const auto seen = seeing.soundSeconds();
    const auto passed = passing.soundSeconds();
    require(seen.has_value() == passed.has_value());
    if (seen) {
        require(*seen == *passed);
        require(std::isfinite(*seen) && *seen >= 0);
    }
    return 0;
}
