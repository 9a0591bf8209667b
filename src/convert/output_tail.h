// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace drevolk {

// The end of a stream of output, kept within a fixed bound however much passes through. Progress
// records end in '\r', so a '\r' ends a line as '\n' does.
class OutputTail {
public:
    void append(const char* data, std::size_t size);
    // At most the last few non-empty lines, joined by '\n'.
    std::string lastLines() const;

private:
    std::string kept_;
    // The first kept line may be the cut end of a longer one.
    bool cut_ = false;
};

} // namespace drevolk
