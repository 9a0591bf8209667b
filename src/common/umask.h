// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

namespace drevolk {

// The process's file mode creation mask, read without changing it: setting it to read it back
// would hand the window's other threads a wrong mask meanwhile. Where the system does not tell,
// 077, so that a file made with it is never more open than its user meant.
mode_t currentUmask();

} // namespace drevolk
