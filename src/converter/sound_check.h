// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// Starts following `request`'s source and output on threads of their own.
std::unique_ptr<SoundFollower> followSound(const FollowRequest& request);

// The length of a source's sound read with libav, for a source of another kind than FLV.
SourceMeasure measureOtherSource(const SourceRequest& request, const std::atomic<bool>& stopped);

} // namespace drevolk
