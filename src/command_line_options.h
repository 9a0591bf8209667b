#pragma once

#include <optional>

namespace drevolk {

// Answers --help and --version on standard output before any window or display is needed; returns
// the exit status when the program has nothing more to do.
std::optional<int> answerCommandLine(int argc, char** argv);

} // namespace drevolk
