// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/job_line.h"

#include <string>

namespace drevolk {

// The status line while a job's MP3 is made.
inline constexpr const char* ConversionStatusText = "Format Conversion...";

// What the window shows of its line: the two buttons, the status line and the count of waiting
// jobs with their addresses.
struct LineView {
    bool command1Enabled = true;
    bool cmdCancelEnabled = true;
    std::string status;
    // "N waiting", or empty when none waits.
    std::string waitingCount;
    std::string waitingList;
};

// Drawn from the running job's stage alone, so the buttons cannot disagree with the line. `note`
// is what the running job said last within its stage (its page's progress, say), or when none
// runs, how the last one ended.
LineView lineView(const JobLine& line, const std::string& note);

} // namespace drevolk
