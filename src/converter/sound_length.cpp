// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_length.h"

#include <algorithm>

namespace drevolk {

// A packet with no start ends the run: the one before counts as expected, and this one for its own
// duration, so the next stamped packet starts afresh.
void SoundLength::add(std::optional<std::int64_t> start, std::int64_t duration)
{
    if (!start) {
        total_ += (previousStart_ ? expected() : 0) + std::max<std::int64_t>(duration, 0);
        previousStart_.reset();
        return;
    }
    if (previousStart_)
        total_ += counted(*start - *previousStart_);
    previousStart_ = start;
    previousDuration_ = std::max<std::int64_t>(duration, 0);
}

std::int64_t SoundLength::counted(std::int64_t step)
{
    if (previousDuration_ > 0) {
        // A step shorter than the duration counts one stamp unit more; with duration 26 and
        // precision 1, a step of 23 counts 24, while 40 counts 26.
        if (step >= 0 && step + precision_ < previousDuration_)
            return step + precision_;
        return previousDuration_;
    }
    const std::int64_t limit = expected() > 0 ? 2 * expected() : second_;
    if (step >= 0 && step <= limit) {
        step_ = step;
        return step;
    }
    return expected();
}

std::int64_t SoundLength::total() const
{
    return previousStart_ ? total_ + expected() : total_;
}

} // namespace drevolk
