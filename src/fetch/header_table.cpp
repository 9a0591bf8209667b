#include "fetch/header_table.h"

#include <algorithm>

namespace drevolk {

bool HeaderTable::Add(std::string key, std::string value)
{
    if (Item(key))
        return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

std::optional<std::string> HeaderTable::Item(const std::string& key) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.first == key; });
    if (found == entries_.end())
        return std::nullopt;
    return found->second;
}

} // namespace drevolk
