// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/conversion.h"
#include "converter/ffmpeg_process.h"
#include "converter/legacy_options.h"

#include <csignal>
#include <string>
#include <vector>

// avf.dll: takes a conversion in the older FFmpeg syntax and has today's ffmpeg run it. The output
// gets its name only once it is known to be whole; until then an earlier file of that name stays
// as it was.
int main(int argc, char** argv)
{
    // The program that reads our output may close before we finish; the conversion still ends
    // as it should instead of dying on its next message.
    std::signal(SIGPIPE, SIG_IGN);
    drevolk::LegacyConversion conversion =
        drevolk::readLegacyConversion(std::vector<std::string>(argv + 1, argv + argc));
    if (!conversion.output)
        return drevolk::runFfmpeg(conversion.ffmpegArguments);
    int status = 0;
    const auto prepared = drevolk::prepareOutput(conversion, status);
    if (!prepared)
        return status;
    return drevolk::publishOutput(*prepared, conversion);
}
