// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <memory>
#include <optional>
#include <string>

namespace drevolk {

// The file of the checking module, beside this program.
inline constexpr const char* CheckModuleName = "avf-check.so";

// Whether the checking module is there to be loaded: nothing when it is, else why not. Looked at
// before ffmpeg starts, so that a conversion that could not be checked is never made.
std::optional<std::string> findCheckModule();

// Loads the checking module from beside this program and starts following `request` with it.
// Null with `error` set when the module cannot be loaded.
std::unique_ptr<SoundFollower> startSoundCheck(const FollowRequest& request, std::string& error);

// Loads the checking module from beside this program for its measure of a source that is no FLV;
// null with `error` set when it cannot be loaded.
MeasureSource moduleSourceMeasure(std::string& error);

} // namespace drevolk
