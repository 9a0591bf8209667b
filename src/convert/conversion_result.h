#pragma once

#include <optional>
#include <string>

namespace drevolk {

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
