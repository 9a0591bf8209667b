// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// Starts following `request`'s source and output on threads of their own.
std::unique_ptr<SoundFollower> followSound(const FollowRequest& request);

// The same check on two whole files. Nothing when it holds, else why not.
std::optional<std::string> checkSound(const std::string& source, const std::string& made,
                                      const AskedSound& asked);

} // namespace drevolk
