// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/ffmpeg_process.h"
#include "converter/legacy_options.h"
#include "converter/staged_output.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The output gets its name only once ffmpeg has made it whole; until then an earlier file of that
// name stays as it was.
int convert(drevolk::LegacyConversion conversion)
{
    const std::string& output = *conversion.output;
    if (!conversion.overwrite && ::access(output.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "avf.dll: %s already exists; not overwriting\n", output.c_str());
        return 1;
    }
    std::string error;
    const auto staged = drevolk::StagedOutput::createFor(output, conversion.formatNamed, error);
    if (!staged) {
        std::fprintf(stderr, "avf.dll: %s\n", error.c_str());
        return 1;
    }
    // ffmpeg's target exists from the start, so it must not ask whether to overwrite it.
    conversion.ffmpegArguments.insert(conversion.ffmpegArguments.end(), {"-y", staged->target()});
    const int status = drevolk::runFfmpeg(conversion.ffmpegArguments);
    if (status != 0)
        return status;
    if (!staged->commit(output, conversion.overwrite, error)) {
        std::fprintf(stderr, "avf.dll: %s: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// avf.dll: takes a conversion in the older FFmpeg syntax and has today's ffmpeg run it.
int main(int argc, char** argv)
{
    // The program that reads our output may close before we finish; the conversion still ends
    // as it should instead of dying on its next message.
    std::signal(SIGPIPE, SIG_IGN);
    drevolk::LegacyConversion conversion =
        drevolk::readLegacyConversion(std::vector<std::string>(argv + 1, argv + argc));
    if (!conversion.output)
        return drevolk::runFfmpeg(conversion.ffmpegArguments);
    return convert(std::move(conversion));
}
