// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace drevolk {

// True when `bytes` are valid UTF-8, as the window reads them. Without Qt, so that the converter
// does not load it.
bool isUtf8(std::string_view bytes);

} // namespace drevolk
