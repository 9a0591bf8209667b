#include "app/progress_text.h"

#include <QLocale>
#include <cmath>

namespace drevolk {
namespace {

constexpr double kKilobyte = 1024.0;
constexpr double kMegabyte = 1048576.0;

// At least one digit before the system's decimal separator and exactly `decimals` after it; halves
// round away from zero.
std::string fixed(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const auto scaled = static_cast<long long>(std::round(value * scale));
    const auto whole = scaled / static_cast<long long>(scale);
    std::string fraction = std::to_string(scaled % static_cast<long long>(scale));
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return std::to_string(whole) + QLocale::system().decimalPoint().toStdString() + fraction;
}

} // namespace

std::optional<std::string> rowProgressText(std::int64_t CurBytes, std::int64_t MaxBytes)
{
    if (MaxBytes == 0)
        return std::nullopt;
    const auto remaining = static_cast<double>(MaxBytes - CurBytes);
    const double done = static_cast<double>(CurBytes) / static_cast<double>(MaxBytes);
    std::string text = remaining < kMegabyte ? fixed(remaining / kKilobyte, 1) + " KB"
                                             : fixed(remaining / kMegabyte, 2) + " MB";
    return text + " (" + fixed(done * 100.0, 1) + "%)";
}

std::optional<std::string> barProgressText(std::int64_t CurBytes, std::int64_t MaxBytes)
{
    if (MaxBytes == 0)
        return std::nullopt;
    const double percent = static_cast<double>(CurBytes) / static_cast<double>(MaxBytes) * 100.0;
    return std::to_string(static_cast<long long>(std::nearbyint(percent))) + " %";
}

} // namespace drevolk
