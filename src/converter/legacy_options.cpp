// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/legacy_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <strings.h>

namespace drevolk {

namespace {

enum class ValueRule {
    Keep,
    // A bare figure counted kbit/s then; today it counts bit/s.
    KiloBits,
    // A bare figure counted kilobytes then; today the buffer is given in bits.
    KiloBytes,
    Encoder,
};

struct ValuedOption {
    std::string_view legacy;
    std::string_view present;
    ValueRule rule;
};

constexpr std::array ValuedOptions{
    ValuedOption{"-i", "-i", ValueRule::Keep},
    ValuedOption{"-b", "-b:v", ValueRule::KiloBits},
    ValuedOption{"-r", "-r", ValueRule::Keep},
    ValuedOption{"-s", "-s", ValueRule::Keep},
    ValuedOption{"-vcodec", "-vcodec", ValueRule::Encoder},
    ValuedOption{"-vtag", "-vtag", ValueRule::Keep},
    ValuedOption{"-aspect", "-aspect", ValueRule::Keep},
    ValuedOption{"-bt", "-bt", ValueRule::KiloBits},
    ValuedOption{"-f", "-f", ValueRule::Keep},
    ValuedOption{"-target", "-target", ValueRule::Keep},
    ValuedOption{"-bufsize", "-bufsize", ValueRule::KiloBytes},
    ValuedOption{"-g", "-g", ValueRule::Keep},
    ValuedOption{"-qscale", "-q:v", ValueRule::Keep},
    ValuedOption{"-maxrate", "-maxrate", ValueRule::KiloBits},
    ValuedOption{"-acodec", "-acodec", ValueRule::Encoder},
    ValuedOption{"-atag", "-atag", ValueRule::Keep},
    ValuedOption{"-ab", "-b:a", ValueRule::KiloBits},
    ValuedOption{"-ar", "-ar", ValueRule::Keep},
    ValuedOption{"-ac", "-ac", ValueRule::Keep},
};

// Encoder names that today's ffmpeg no longer knows, or knows only as an experimental encoder.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> RenamedEncoders{{
    {"xvid", "libxvid"},
    {"x264", "libx264"},
    {"faac", "aac"},
    {"libfaac", "aac"},
    {"vorbis", "libvorbis"},
}};

bool isBareFigure(std::string_view value)
{
    const auto digits = std::count_if(value.begin(), value.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
    const auto dots = std::count(value.begin(), value.end(), '.');
    return digits > 0 && digits + dots == static_cast<std::ptrdiff_t>(value.size()) && dots <= 1;
}

std::string presentValue(ValueRule rule, const std::string& value)
{
    switch (rule) {
    case ValueRule::Keep:
        return value;
    case ValueRule::KiloBits:
        return isBareFigure(value) ? value + "k" : value;
    case ValueRule::KiloBytes:
        return isBareFigure(value) ? value + "KiB" : value;
    case ValueRule::Encoder:
        for (const auto& [legacy, present] : RenamedEncoders)
            if (value == legacy)
                return std::string(present);
        return value;
    }
    return value;
}

const ValuedOption* findValuedOption(std::string_view option)
{
    const auto found = std::find_if(ValuedOptions.begin(), ValuedOptions.end(),
                                    [option](const ValuedOption& o) { return o.legacy == option; });
    return found == ValuedOptions.end() ? nullptr : &*found;
}

} // namespace

LegacyConversion readLegacyConversion(const std::vector<std::string>& legacyArguments)
{
    LegacyConversion conversion;
    // Standard input is never ours to read; the banner is noise in a pipe nobody shows. Errors are
    // not made fatal (-xerror): ffmpeg then steps over a damaged packet of the source, as it does
    // alone; a failed write of the output, which it reports and still exits 0 for, is seen apart.
    std::vector<std::string>& arguments = conversion.ffmpegArguments;
    arguments = {"ffmpeg", "-nostdin", "-hide_banner"};
    const std::size_t count = legacyArguments.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& argument = legacyArguments[i];
        const ValuedOption* option = findValuedOption(argument);
        // The last word is the output whatever stands before it: an option never takes it as its
        // value, so a value that split into nothing cannot swallow the output.
        if (option && i + 2 < count) {
            const std::string& value = legacyArguments[++i];
            if (argument == "-i") {
                conversion.format.clear();
                conversion.inputs.push_back(value);
            }
            else if (argument == "-f") {
                conversion.format = value;
            }
            else if (argument == "-ar") {
                conversion.sampleRate = value;
            }
            else if (argument == "-ac") {
                conversion.channels = value;
            }
            arguments.emplace_back(option->present);
            arguments.push_back(presentValue(option->rule, value));
        }
        else if (i + 1 == count) {
            conversion.output = argument;
        }
        else if (argument == "-y") {
            conversion.overwrite = true;
        }
        else if (argument == "-deinterlace") {
            arguments.insert(arguments.end(), {"-vf", "yadif"});
        }
        else if (argument == "-sameq") {
            // Removed from ffmpeg without a successor; the encoders' defaults stand instead.
        }
        else {
            arguments.push_back(argument);
        }
    }
    return conversion;
}

bool makesMp3(const LegacyConversion& conversion)
{
    if (conversion.formatNamed())
        return conversion.format == "mp3";
    if (!conversion.output)
        return false;
    const std::string extension = std::filesystem::path(*conversion.output).extension().string();
    return extension.size() == 4 && ::strncasecmp(extension.c_str(), ".mp3", 4) == 0;
}

} // namespace drevolk
