// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace drevolk {

// How long one FLV sound packet lasts, as its codec says it, read from the packet's first bytes
// (its flags byte first) and its size.
class FlvPacketLength {
public:
    // The first bytes of a sound packet needed to tell its length.
    static constexpr std::size_t StartBytes = 8;

    // `start`: the packet's first min(size, StartBytes) bytes; `size`: the whole packet's. In
    // microseconds; 0 when its codec does not say (Speex, damage, a format of no known kind).
    // A packet that configures its stream (AAC's) holds no sound: nothing.
    std::optional<std::int64_t> microseconds(const unsigned char* start, std::uint32_t size);

private:
    // The AAC stream's rate, once its configuration has come.
    std::optional<double> aacRate_;
};

} // namespace drevolk
