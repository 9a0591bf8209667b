// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace drevolk {

// Why the engine raised ErrorEvent instead of running the converter.
enum class ConversionErrorKind {
    // The request lacks a file, or the converter is missing.
    Refused,
    // The converter is there but could not be started.
    ConverterNotStarted,
};

// How one converter run ended.
struct ConversionResult {
    // The converter exited with status 0 and the output file is there.
    bool succeeded = false;
    // Empty when a signal ended it.
    std::optional<int> exitStatus;
    // The last lines the converter wrote, so a failure can say why.
    std::string detail;
};

} // namespace drevolk
