// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <cstdint>
#include <optional>
#include <string>

namespace drevolk {

// A job row's progress: what is left ("512.0 KB" or "3.25 MB") and the share done ("(75.0%)"),
// with the decimal separator of `locale`. Nothing when the total is unknown (0 or less). A count
// outside 0..total is taken as the nearer end: a server may send more than it announced.
std::optional<std::string> rowProgressText(std::int64_t CurBytes, std::int64_t MaxBytes,
                                           const QLocale& locale = QLocale::system());
// The bar's text: the whole percentage, halves to the even neighbour, then " %". Nothing when the
// total is unknown (0 or less); a count outside 0..total is taken as the nearer end.
std::optional<std::string> barProgressText(std::int64_t CurBytes, std::int64_t MaxBytes);

} // namespace drevolk
