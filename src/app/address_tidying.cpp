// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_tidying.h"

#include "common/settings.h"
#include "common/text.h"

namespace drevolk {
namespace {

constexpr std::string_view Scheme = "http://";

} // namespace

std::string tidiedAddress(std::string_view address)
{
    const std::string single = replaceAll(address, "http://http://", Scheme);
    return replaceAll(single, std::string(Scheme) + std::string(bareVideoSiteHost()),
                      std::string(Scheme) + std::string(VideoSiteHost));
}

bool holdsWatchPagePrefix(std::string_view address)
{
    const std::string prefix = std::string(Scheme) + std::string(VideoSiteHost) + "/watch?v=";
    // instrNoCase gives 0 when the prefix is absent and another value when it is present.
    return instrNoCase(address, prefix) != 0;
}

} // namespace drevolk
