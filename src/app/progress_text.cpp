// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progress_text.h"

#include <algorithm>
#include <cmath>

namespace drevolk {
namespace {

constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1048576.0;

// At least one digit before the decimal separator and exactly `decimals` after it; halves round
// away from zero. `value` is at least 0 and small enough that value * 10^decimals fits.
std::string fixed(double value, int decimals, const std::string& separator)
{
    const auto scale = static_cast<long long>(std::pow(10.0, decimals));
    const auto scaled = std::llround(value * static_cast<double>(scale));
    std::string fraction = std::to_string(scaled % scale);
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return std::to_string(scaled / scale) + separator + fraction;
}

// The count within 0..MaxBytes, so that nothing left and the share done never leave their range.
std::int64_t countWithin(std::int64_t CurBytes, std::int64_t MaxBytes)
{
    return std::clamp<std::int64_t>(CurBytes, 0, MaxBytes);
}

} // namespace

std::optional<std::string> rowProgressText(std::int64_t CurBytes, std::int64_t MaxBytes,
                                           const QLocale& locale)
{
    if (MaxBytes <= 0)
        return std::nullopt;
    const std::int64_t count = countWithin(CurBytes, MaxBytes);
    const auto remaining = static_cast<double>(MaxBytes - count);
    const double done = static_cast<double>(count) / static_cast<double>(MaxBytes);
    const std::string separator = locale.decimalPoint().toStdString();
    std::string text = remaining < kMegabyte ? fixed(remaining / kKilobyte, 1, separator) + " KB"
                                             : fixed(remaining / kMegabyte, 2, separator) + " MB";
    return text + " (" + fixed(done * 100.0, 1, separator) + "%)";
}

std::optional<std::string> barProgressText(std::int64_t CurBytes, std::int64_t MaxBytes)
{
    if (MaxBytes <= 0)
        return std::nullopt;
    const double percent = static_cast<double>(countWithin(CurBytes, MaxBytes)) /
                           static_cast<double>(MaxBytes) * 100.0;
    return std::to_string(static_cast<long long>(std::nearbyint(percent))) + " %";
}

} // namespace drevolk
