// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settings.h"

namespace drevolk {

std::string_view bareVideoSiteHost()
{
    constexpr std::string_view www = "www.";
    return VideoSiteHost.starts_with(www) ? VideoSiteHost.substr(www.size()) : VideoSiteHost;
}

} // namespace drevolk
