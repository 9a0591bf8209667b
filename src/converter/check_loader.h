// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <memory>
#include <string>

namespace drevolk {

// The file of the checking module, beside this program.
inline constexpr const char* CheckModuleName = "avf-check.so";

// Loads the checking module from beside this program and starts following `request` with it.
// Null with `error` set when the module cannot be loaded.
std::unique_ptr<SoundFollower> startSoundCheck(const FollowRequest& request, std::string& error);

} // namespace drevolk
