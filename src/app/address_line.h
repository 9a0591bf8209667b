// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drevolk {

// Addresses that reached the window while a job ran, in the order they came, each waiting to
// become a job of its own. Two addresses are the same when DOWNLOAD would tidy them alike.
class AddressLine {
public:
    // Joins the end of the line; false, and the line unchanged, when it waits already.
    bool add(const std::string& address);
    bool holds(std::string_view address) const;
    std::optional<std::string> takeNext();
    std::vector<std::string> takeAll();
    const std::deque<std::string>& waiting() const { return waiting_; }

private:
    std::deque<std::string> waiting_;
};

// The same address, once both are tidied as DOWNLOAD tidies them.
bool sameAddress(std::string_view a, std::string_view b);

// The addresses in pasted or dropped text: its words, separated by blanks and line ends.
std::vector<std::string> addressesIn(std::string_view text);

} // namespace drevolk
