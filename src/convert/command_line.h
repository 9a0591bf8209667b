// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "convert/conversion_settings.h"

#include <string>
#include <vector>

namespace drevolk {

// One converter run: the command line as text (what the user would read) and the same words as the
// argument list the process is actually given, so no path or value is ever re-parsed.
struct ConverterCommand {
    std::string text;
    // The converter's path first, then each option and value word, each path as one argument.
    std::vector<std::string> arguments;
};

// Paths and options in the converter's own order, which is not the order of the settings.
ConverterCommand buildConverterCommand(const std::string& converterPath,
                                       const ConversionSettings& settings, bool overWrite);

} // namespace drevolk
