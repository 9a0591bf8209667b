// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drevolk {

// The addresses in pasted or dropped text: its words, separated by blanks and line ends.
std::vector<std::string> addressesIn(std::string_view text);

} // namespace drevolk
