// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

namespace drevolk {
namespace {

constexpr const char* RemovedDetail = "Removed from the line before it started";

} // namespace

void Form1::removeWaiting(std::uint64_t id)
{
    // The window is redrawn only when a job with that id was waiting; a running or unknown id
    // changes nothing.
    if (line_.cancelWaiting(id, RemovedDetail))
        drawLine();
}

void Form1::removeAllWaiting()
{
    line_.cancelAllWaiting(RemovedDetail);
    drawLine();
}

} // namespace drevolk
