// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace drevolk::bench {

// Runs a program to its end, its output thrown away; its exit status, 128 when a signal ended it.
int runQuietly(const std::vector<std::string>& words);

} // namespace drevolk::bench
