// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace drevolk {

// The length of a sound from its packets, in order, in one time base: from one packet's start to
// the next one's where that follows on, else the packet's own length. A gap, stamps that start
// again or one stray stamp thus add nothing, while stamps rounded to a coarse unit (FLV's
// milliseconds) are not added up as rounded durations.
class SoundLength {
public:
    // `second`: one second in the time base, the longest step taken on trust when a packet does
    // not say how long it is.
    explicit SoundLength(std::int64_t second) : second_(second) {}
    // A packet that starts at `start` (nothing when unknown) and lasts `duration` (0 when
    // unknown).
    void add(std::optional<std::int64_t> start, std::int64_t duration);
    std::int64_t total() const;

private:
    std::int64_t expected() const { return previousDuration_ > 0 ? previousDuration_ : step_; }

    std::int64_t second_;
    std::int64_t total_ = 0;
    std::optional<std::int64_t> previousStart_;
    std::int64_t previousDuration_ = 0;
    // The last step that followed on.
    std::int64_t step_ = 0;
};

} // namespace drevolk
