// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/sound_following.h"

#include <memory>

namespace drevolk {

// Follows an MP3 made from an FLV without libav, whose loading alone would cost more than the
// rest of the check: the FLV's sound packets are read by their tags, and the MP3's frames by
// libmpg123. A source that turns out not to be an FLV is measured by `other`, the checking
// module's.
std::unique_ptr<SoundFollower> followMp3FromFlv(const FollowRequest& request,
                                                MeasureSource (*other)(std::string& error));

// The same check on two whole files. Nothing when it holds, else why not.
std::optional<std::string> checkMp3FromFlv(const std::string& source, const std::string& made,
                                           const AskedSound& asked,
                                           MeasureSource (*other)(std::string& error));

} // namespace drevolk
