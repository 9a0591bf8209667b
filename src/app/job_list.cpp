// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_list.h"

#include <algorithm>

namespace drevolk {

namespace {

// Indexes count from 1, as callers loop from 1 to Count; 0 means no row matches.
template <typename Matches> int indexWhere(const std::vector<JobRow>& rows, Matches matches)
{
    const auto it = std::find_if(rows.begin(), rows.end(), matches);
    return it == rows.end() ? 0 : static_cast<int>(it - rows.begin()) + 1;
}

} // namespace

JobRow* JobList::Add(const std::string& key, const std::string& text)
{
    // A key already listed adds nothing and gives null, which callers check before filling the
    // row.
    if (IndexOfKey(key) != 0)
        return nullptr;
    rows_.push_back({.Key = key, .Text = text, .SubItems = {text, {}, {}}});
    return &rows_.back();
}

void JobList::Remove(int index)
{
    // An index outside 1 to Count removes nothing.
    if (index >= 1 && index <= Count())
        rows_.erase(rows_.begin() + (index - 1));
}

int JobList::IndexOfFlv(const std::string& flvPath) const
{
    return indexWhere(rows_, [&](const JobRow& row) { return row.flvPath == flvPath; });
}

int JobList::IndexOfKey(const std::string& key) const
{
    return indexWhere(rows_, [&](const JobRow& row) { return row.Key == key; });
}

} // namespace drevolk
