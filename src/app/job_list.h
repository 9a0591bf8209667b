// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <vector>

namespace drevolk {

// One queued job: key, title and status, as the hidden job list keeps them, with the job's files
// and the page it came from, made once when it was listed. Made with its fields named; a field
// left out is empty.
struct JobRow {
    std::string Key{};
    std::string Text{};
    // SubItems[1] is the key again, SubItems[2] the status text; [0] stands for the first column.
    std::array<std::string, 3> SubItems{};
    std::string flvPath{};
    std::string mp3Path{};
    std::string watchPage{};
};

// The hidden job list: rows in insertion order, indexed from 1, keys unique.
class JobList {
public:
    // The new row, or nullptr when the key is already in use.
    JobRow* Add(const std::string& key, const std::string& text);
    int Count() const { return static_cast<int>(rows_.size()); }
    JobRow& Item(int index) { return rows_.at(static_cast<std::size_t>(index - 1)); }
    const JobRow& Item(int index) const { return rows_.at(static_cast<std::size_t>(index - 1)); }
    void Remove(int index);
    // Nothing ever selects a row, so the list reports its first row as selected; 0 when it is
    // empty.
    int SelectedIndex() const { return rows_.empty() ? 0 : 1; }
    // 1-based index of the row whose FLV is `flvPath`, or 0.
    int IndexOfFlv(const std::string& flvPath) const;
    // 1-based index of the row with `key`, or 0.
    int IndexOfKey(const std::string& key) const;

private:
    std::vector<JobRow> rows_;
};

} // namespace drevolk
