// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "download/read_limits.h"

namespace drevolk::test {

// The read facility's limits, short enough for tests yet long enough for a busy machine.
inline ReadLimits quickLimits()
{
    using std::chrono::milliseconds;
    ReadLimits limits;
    limits.connect = milliseconds(3000);
    limits.silence = milliseconds(1500);
    limits.backOff = {milliseconds(50), milliseconds(100), milliseconds(150), milliseconds(200)};
    // A site out of reach fails at once here; waiting for the network has tests of its own.
    limits.networkWait.giveUpAfter = milliseconds(0);
    return limits;
}

} // namespace drevolk::test
