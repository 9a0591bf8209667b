// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pasted_addresses.h"

namespace drevolk {

std::vector<std::string> addressesIn(std::string_view text)
{
    constexpr std::string_view separators = " \t\r\n\v\f";
    std::vector<std::string> addresses;
    // Empty or all-blank text finds no start, so the list is empty.
    std::size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        // For the last word `end` is npos: substr takes the rest, and the search from npos ends
        // the loop.
        const std::size_t end = text.find_first_of(separators, start);
        addresses.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return addresses;
}

} // namespace drevolk
