// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/header_table.h"

namespace drevolk {

bool HeaderTable::Add(std::string key, std::string value)
{
    // try_emplace inserts only a new key, mapped to the index its entry is about to take; a
    // duplicate leaves both containers as they were.
    const auto [position, added] = positions_.try_emplace(key, entries_.size());
    if (!added)
        return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

void HeaderTable::RemoveAll()
{
    entries_.clear();
    positions_.clear();
}

std::optional<std::string> HeaderTable::Item(const std::string& key) const
{
    const auto found = positions_.find(key);
    if (found == positions_.end())
        return std::nullopt;
    // Returns a copy of the stored value.
    return entries_[found->second].second;
}

} // namespace drevolk
