// SPDX-License-Identifier: GPL-3.0-or-later
// avf.dll's rewriting of options on any command line of the engine's shape: "-i" INPUT, any
// words, OUTPUT. Whatever the words, the two paths come through as given.
#include "converter/legacy_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The input split at NUL bytes: the input path, the words between, and the output path.
std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> words = wordsOf(data, size);
    if (words.size() < 2)
        return 0;
    std::vector<std::string> legacy{"-i"};
    legacy.insert(legacy.end(), words.begin(), words.end());

    const drevolk::LegacyConversion conversion = drevolk::readLegacyConversion(legacy);
    const std::vector<std::string>& arguments = conversion.ffmpegArguments;
    // "ffmpeg" and its two fixed options come first, then the input as given.
    require(arguments.size() >= 5);
    require(arguments[0] == "ffmpeg");
    require(arguments[3] == "-i");
    require(arguments[4] == words.front());
    require(conversion.output == words.back());
    return 0;
}
