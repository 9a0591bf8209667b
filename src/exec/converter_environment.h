// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace drevolk {

// Set in the converter's environment when its source arrives on its standard input while the
// file named on its command line is still being downloaded; the file that is being downloaded is
// then its descriptor ArrivingSourceFd, read-only, holding at least every byte the standard input
// has given. It holds its finished output unnamed until SIGUSR1 says publish, or a termination
// request says drop it.
inline constexpr std::string_view SourceOnStdinName = "DREVOLK_SOURCE_ON_STDIN";
inline constexpr std::string_view SourceOnStdinSetting = "DREVOLK_SOURCE_ON_STDIN=1";
inline constexpr int ArrivingSourceFd = 3;

} // namespace drevolk
