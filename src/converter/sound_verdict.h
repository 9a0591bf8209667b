// SPDX-License-Identifier: GPL-3.0-or-later
// The words and measures of the check's verdicts, whichever way the sounds were read.
#pragma once

#include "converter/sound_following.h"

#include <optional>
#include <string>

namespace drevolk {

// "44100 Hz, 2 channels", or "sound" when nothing was asked.
std::string describe(const AskedSound& asked);

// Why the output does not last as long as its source's sound, within 1 % or half a second;
// nothing when it does.
std::optional<std::string> lengthMismatch(double outputSeconds, double sourceSeconds);

} // namespace drevolk
