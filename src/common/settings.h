// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace drevolk {

// The video site's host in its "www." form: checked in addresses, named in requests and file
// addresses.
inline constexpr std::string_view VideoSiteHost = "www.youtube.com";
// The product's home page, opened from the skin.
inline constexpr std::string_view HomePageAddress = "http://www.drevolk.org/";

// VideoSiteHost without its leading "www.".
std::string_view bareVideoSiteHost();

} // namespace drevolk
