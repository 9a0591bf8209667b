// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/legacy_options.h"
#include "converter/staged_output.h"

#include <memory>

namespace drevolk {

// A conversion's output made, checked, tagged when tags were handed over, and on the disk; only
// its name is missing. With `sourceOnStdin`, the source arrives on standard input while its file
// is still being written. Null with `status` set when a step failed; the reason is on standard
// error and nothing of the output is left.
std::unique_ptr<StagedOutput> prepareOutput(LegacyConversion& conversion, bool sourceOnStdin,
                                            int& status);

// Gives the prepared output its name, and has the name on the disk too. The exit status: 0 when
// it worked.
int publishOutput(StagedOutput& prepared, const LegacyConversion& conversion);

} // namespace drevolk
