// SPDX-License-Identifier: GPL-3.0-or-later
// The checking module's entries, looked up by name once the converter has loaded it.
#include "converter/sound_check.h"

extern "C" __attribute__((visibility("default"))) drevolk::SoundFollower*
drevolk_follow_sound(const drevolk::FollowRequest& request)
{
    return drevolk::followSound(request).release();
}

extern "C" __attribute__((visibility("default"))) drevolk::SourceMeasure
drevolk_measure_source(const drevolk::SourceRequest& request, const std::atomic<bool>& stopped)
{
    return drevolk::measureOtherSource(request, stopped);
}
