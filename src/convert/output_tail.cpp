// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/output_tail.h"

#include <deque>

namespace drevolk {

namespace {

constexpr std::size_t KeptBytes = 1024;
constexpr std::size_t KeptLines = 4;

bool endsLine(char c)
{
    return c == '\n' || c == '\r';
}

} // namespace

void OutputTail::append(const char* data, std::size_t size)
{
    // A write of 1024 bytes or more replaces everything kept with its own last 1024 bytes.
    if (size >= KeptBytes) {
        kept_.assign(data + size - KeptBytes, KeptBytes);
        cut_ = true;
        return;
    }
    kept_.append(data, size);
    // Trimmed only now and then, so small writes cost no copy each.
    if (kept_.size() >= 2 * KeptBytes) {
        // For example, 2100 kept bytes lose the first 1076 and leave 1024.
        kept_.erase(0, kept_.size() - KeptBytes);
        cut_ = true;
    }
}

std::string OutputTail::lastLines() const
{
    // Only the last 1024 bytes are read, though up to 2047 may be kept.
    std::size_t start = kept_.size() > KeptBytes ? kept_.size() - KeptBytes : 0;
    // Skips to the first line end, so a line whose start was cut off is dropped.
    if (cut_ || start > 0) {
        while (start < kept_.size() && !endsLine(kept_[start]))
            ++start;
    }
    std::deque<std::string> lines;
    std::string line;
    // The pass at i == size ends a last line that has no line end.
    for (std::size_t i = start; i <= kept_.size(); ++i) {
        if (i < kept_.size() && !endsLine(kept_[i])) {
            line += kept_[i];
            continue;
        }
        if (!line.empty()) {
            lines.push_back(std::move(line));
            // Keeps the newest four lines and drops the oldest.
            if (lines.size() > KeptLines)
                lines.pop_front();
        }
        line.clear();
    }
    std::string joined;
    for (const std::string& kept : lines)
        joined += (joined.empty() ? "" : "\n") + kept;
    return joined;
}

} // namespace drevolk
