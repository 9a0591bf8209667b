// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace drevolk {

// A conversion as the engine words it, in the older FFmpeg syntax, read for today's ffmpeg.
struct LegacyConversion {
    // ffmpeg's options (its name first) that mean what the legacy options meant then: bit rates
    // given as bare kbit/s figures get their unit, removed options are replaced or dropped, retired
    // encoder names become today's; anything not known is passed on unchanged. Input paths stay as
    // given. The overwrite option and the output path are held apart.
    std::vector<std::string> ffmpegArguments;
    // The output path exactly as given: the last word; empty only for an empty command line.
    std::optional<std::string> output;
    bool overwrite = false;
    // The output's format as named ("-f" after the last input); empty when its file name must say
    // it.
    std::string format;
    bool formatNamed() const { return !format.empty(); }
    // The input paths, in order, as given.
    std::vector<std::string> inputs;
    // The sound's sampling rate and channels the output is asked for, as given ("-ar", "-ac").
    std::optional<std::string> sampleRate;
    std::optional<std::string> channels;
};

// Whether the conversion makes an MP3: its format says so, or else its output's name.
bool makesMp3(const LegacyConversion& conversion);

LegacyConversion readLegacyConversion(const std::vector<std::string>& legacyArguments);

} // namespace drevolk
