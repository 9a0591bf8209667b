// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace drevolk {

// The address as DOWNLOAD tidies it before checking it: a doubled scheme made single, then the
// site's bare host given its "www.". Both replacements are case-sensitive and done in one pass.
std::string tidiedAddress(std::string_view address);

// True when the text holds the site's watch-page prefix anywhere, whatever the case.
bool holdsWatchPagePrefix(std::string_view address);

} // namespace drevolk
