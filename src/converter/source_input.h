// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace drevolk {

// The bytes of a source, read once from start to end.
class SourceInput {
public:
    virtual ~SourceInput() = default;
    // Like read(2): the bytes copied, 0 at the end, -1 with errno set when they cannot be had.
    virtual int read(unsigned char* into, int size) = 0;
    // Passes over the next `count` bytes without copying them: the count passed over, fewer at
    // the end, -1 with errno set when they cannot be had.
    virtual std::int64_t skip(std::int64_t count) = 0;
};

} // namespace drevolk
