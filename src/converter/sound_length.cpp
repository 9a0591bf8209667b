// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_length.h"

#include <algorithm>

namespace drevolk {

void SoundLength::add(std::optional<std::int64_t> start, std::int64_t duration)
{
    if (!start) {
        total_ += (previousStart_ ? expected() : 0) + std::max<std::int64_t>(duration, 0);
        previousStart_.reset();
        return;
    }
    if (previousStart_) {
        const std::int64_t step = *start - *previousStart_;
        const std::int64_t limit = expected() > 0 ? 2 * expected() : second_;
        if (step >= 0 && step <= limit) {
            total_ += step;
            step_ = step;
        }
        else {
            total_ += expected();
        }
    }
    previousStart_ = start;
    previousDuration_ = std::max<std::int64_t>(duration, 0);
}

std::int64_t SoundLength::total() const
{
    return previousStart_ ? total_ + expected() : total_;
}

} // namespace drevolk
