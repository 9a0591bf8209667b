// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace drevolk {

// The response's header lines as key and value, in the order they came. Keys compare exactly;
// the first value stored under a key stays.
class HeaderTable {
public:
    using Entry = std::pair<std::string, std::string>;

    // Returns false, and changes nothing, when `key` is already present.
    bool Add(std::string key, std::string value);
    void RemoveAll();
    const std::vector<Entry>& Items() const { return entries_; }
    std::optional<std::string> Item(const std::string& key) const;

private:
    std::vector<Entry> entries_;
    // Where each key stands in entries_, so an Add costs the same however long the table is.
    std::unordered_map<std::string, std::size_t> positions_;
};

} // namespace drevolk
