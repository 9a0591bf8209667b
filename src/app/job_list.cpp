#include "app/job_list.h"

#include <algorithm>

namespace drevolk {

JobRow* JobList::Add(const std::string& key, const std::string& text)
{
    const bool taken =
        std::any_of(rows_.begin(), rows_.end(), [&](const JobRow& row) { return row.Key == key; });
    if (taken)
        return nullptr;
    rows_.push_back({key, text, {text, {}, {}}, {}});
    return &rows_.back();
}

void JobList::Remove(int index)
{
    if (index >= 1 && index <= Count())
        rows_.erase(rows_.begin() + (index - 1));
}

int JobList::IndexOfSaveFile(const std::string& saveFile) const
{
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const JobRow& row) { return row.SaveFile == saveFile; });
    return it == rows_.end() ? 0 : static_cast<int>(it - rows_.begin()) + 1;
}

} // namespace drevolk
