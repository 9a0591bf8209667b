#pragma once

#include <optional>
#include <string>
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
    void RemoveAll() { entries_.clear(); }
    const std::vector<Entry>& Items() const { return entries_; }
    std::optional<std::string> Item(const std::string& key) const;

private:
    std::vector<Entry> entries_;
};

} // namespace drevolk
