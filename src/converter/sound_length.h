// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace drevolk {

// The length of a sound from its packets, in order, in one time base. A packet that says how long
// it is counts for that, bounded by the step to the next packet's start where that follows on
// (within the stamps' precision); a lost packet then adds nothing. A packet that does not say
// counts from its start to the next one's where that follows on, else as long as the one before.
// A gap, stamps that start again or one stray stamp thus add nothing, while stamps rounded to a
// coarse unit (FLV's milliseconds) are not added up as rounded durations.
class SoundLength {
public:
    // `second`: one second in the time base, the longest step taken on trust when a packet does
    // not say how long it is; `precision`: the unit the stamps are rounded to.
    explicit SoundLength(std::int64_t second, std::int64_t precision = 1)
        : second_(second), precision_(precision)
    {
    }
    // A packet that starts at `start` (nothing when unknown) and lasts `duration` (0 when
    // unknown).
    void add(std::optional<std::int64_t> start, std::int64_t duration);
    std::int64_t total() const;

private:
    std::int64_t expected() const { return previousDuration_ > 0 ? previousDuration_ : step_; }

    // What the packet that started at `previousStart_` counts for, the next starting `step` after.
    std::int64_t counted(std::int64_t step);

    std::int64_t second_;
    std::int64_t precision_;
    std::int64_t total_ = 0;
    std::optional<std::int64_t> previousStart_;
    std::int64_t previousDuration_ = 0;
    // The last step that followed on.
    std::int64_t step_ = 0;
};

} // namespace drevolk
