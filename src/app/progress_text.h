#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace drevolk {

// A job row's progress: what is left ("512.0 KB" or "3.25 MB") and the share done ("(75.0%)").
// Nothing when the total is unknown (0).
std::optional<std::string> rowProgressText(std::int64_t CurBytes, std::int64_t MaxBytes);
// The bar's text: the whole percentage, halves to the even neighbour, then " %". Nothing when the
// total is unknown (0).
std::optional<std::string> barProgressText(std::int64_t CurBytes, std::int64_t MaxBytes);

} // namespace drevolk
