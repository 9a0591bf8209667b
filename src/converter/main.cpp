// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/confined_ffmpeg.h"
#include "converter/conversion.h"
#include "converter/ffmpeg_process.h"
#include "converter/legacy_options.h"
#include "exec/converter_environment.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The source arrives on standard input while its file is still being written: ffmpeg reads it
// there, and the check reads the file. The request to publish waits until the output is made, so
// it is not lost. False when the file is not there to be read.
bool takeSourceFromStdin(drevolk::LegacyConversion& conversion)
{
    struct stat status = {};
    const int access = ::fcntl(drevolk::ArrivingSourceFd, F_GETFL);
    if (access < 0 || (access & O_ACCMODE) == O_WRONLY ||
        ::fstat(drevolk::ArrivingSourceFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr,
                     "avf.dll: %s: fed on standard input, the arriving file is not on "
                     "descriptor %d\n",
                     conversion.output->c_str(), drevolk::ArrivingSourceFd);
        return false;
    }
    // It is ours to read, never ffmpeg's.
    ::fcntl(drevolk::ArrivingSourceFd, F_SETFD, FD_CLOEXEC);
    std::vector<std::string>& arguments = conversion.ffmpegArguments;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "-i")
            arguments[i + 1] = "pipe:0";
    sigset_t publish;
    sigemptyset(&publish);
    sigaddset(&publish, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &publish, nullptr);
    return true;
}

// True when told to publish; false when told to end, or the request could not be awaited.
bool awaitPublish()
{
    // Requests wait for this from now on, and one that came before ends it at once.
    const sigset_t held = drevolk::requestSignals();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
    if (drevolk::terminationRequest() != 0)
        return false;
    int signal = 0;
    while ((signal = ::sigwaitinfo(&held, nullptr)) < 0) {
        if (errno != EINTR)
            return false;
    }
    return signal == SIGUSR1;
}

} // namespace

// avf.dll: takes a conversion in the older FFmpeg syntax and has today's ffmpeg run it. The output
// gets its name only once it is known to be whole; until then an earlier file of that name stays
// as it was. Fed on standard input, it also waits to be told to publish.
int main(int argc, char** argv)
{
    // The program that reads our output may close before we finish; the conversion still ends
    // as it should instead of dying on its next message.
    std::signal(SIGPIPE, SIG_IGN);
    drevolk::noteTerminationRequests();
    drevolk::LegacyConversion conversion =
        drevolk::readLegacyConversion(std::vector<std::string>(argv + 1, argv + argc));
    if (!conversion.output) {
        std::string error;
        const auto ffmpeg = drevolk::confineReading(conversion, error);
        if (!ffmpeg) {
            std::fprintf(stderr, "avf.dll: %s\n", error.c_str());
            return 1;
        }
        return drevolk::runFfmpeg(conversion.ffmpegArguments, ffmpeg->program,
                                  ffmpeg->confinement.get());
    }
    const bool sourceOnStdin =
        std::getenv(std::string(drevolk::SourceOnStdinName).c_str()) != nullptr;
    if (sourceOnStdin && !takeSourceFromStdin(conversion))
        return 1;
    int status = 0;
    const auto prepared = drevolk::prepareOutput(conversion, sourceOnStdin, status);
    if (!prepared)
        return status;
    if (sourceOnStdin && !awaitPublish()) {
        std::fputs("avf.dll: dropped before it was published\n", stderr);
        return 1;
    }
    return drevolk::publishOutput(*prepared, conversion);
}
