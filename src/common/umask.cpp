// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/umask.h"

#include <charconv>
#include <fstream>
#include <string>

namespace drevolk {

mode_t currentUmask()
{
    constexpr mode_t Cautious = 077;
    // If the file cannot be opened, the first getline fails and the result is 077.
    std::ifstream status("/proc/self/status");
    const std::string label = "Umask:";
    // The first line that starts with "Umask:" decides the result.
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, label.size(), label) != 0)
            continue;
        const auto digits = line.find_first_not_of(" \t", label.size());
        if (digits == std::string::npos)
            return Cautious;
        unsigned mask = 0;
        const char* last = line.data() + line.size();
        // The octal digits must run to the end of the line and stay within 0777, else 077;
        // "Umask:\t0022" yields 022.
        const auto [end, error] = std::from_chars(line.data() + digits, last, mask, 8);
        return error == std::errc() && end == last && mask <= 0777 ? static_cast<mode_t>(mask)
                                                                   : Cautious;
    }
    return Cautious;
}

} // namespace drevolk
