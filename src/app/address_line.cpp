// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_line.h"

#include "app/address_tidying.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace drevolk {

bool AddressLine::add(const std::string& address)
{
    if (holds(address))
        return false;
    waiting_.push_back(address);
    return true;
}

bool AddressLine::holds(std::string_view address) const
{
    // A linear scan that tidies both sides of each comparison; the lambda captures only the view,
    // so the caller's text must outlive this call.
    return std::any_of(waiting_.begin(), waiting_.end(),
                       [address](const std::string& other) { return sameAddress(address, other); });
}

std::optional<std::string> AddressLine::takeNext()
{
    if (waiting_.empty())
        return std::nullopt;
    // The string is moved out before pop_front, and the moved-from slot is removed at once, so no
    // husk stays in the line.
    std::string next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

std::vector<std::string> AddressLine::takeAll()
{
    // Moves every waiting address into the vector in line order; clear then drops the moved-from
    // strings and leaves the line empty.
    std::vector<std::string> all(std::make_move_iterator(waiting_.begin()),
                                 std::make_move_iterator(waiting_.end()));
    waiting_.clear();
    return all;
}

bool sameAddress(std::string_view a, std::string_view b)
{
    return tidiedAddress(a) == tidiedAddress(b);
}

std::vector<std::string> addressesIn(std::string_view text)
{
    constexpr std::string_view separators = " \t\r\n\v\f";
    std::vector<std::string> addresses;
    // Empty or blank-only text gives an empty vector. With " a\tb\n", start 1 and end 2 give "a",
    // start 3 and end 4 give "b", then no non-blank follows and npos ends the loop. When the last
    // word runs to the end, end is npos and substr takes the rest.
    std::size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(separators, start);
        addresses.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return addresses;
}

} // namespace drevolk
