#include "converter/legacy_options.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// avf.dll: takes a conversion in the older FFmpeg syntax and becomes today's ffmpeg running it.
int main(int argc, char** argv)
{
    const std::vector<std::string> arguments =
        drevolk::toFfmpegArguments(std::vector<std::string>(argv + 1, argv + argc));
    std::vector<char*> ffmpegArgv;
    for (const std::string& argument : arguments)
        ffmpegArgv.push_back(const_cast<char*>(argument.c_str()));
    ffmpegArgv.push_back(nullptr);

    // The program that reads our output may close before we finish; the conversion still ends
    // as it should instead of dying on its next message.
    std::signal(SIGPIPE, SIG_IGN);
    ::execvp(ffmpegArgv[0], ffmpegArgv.data());

    const int error = errno;
    if (error == ENOENT) {
        std::fputs("avf.dll: ffmpeg was not found; install ffmpeg to convert files\n", stderr);
        return 127;
    }
    std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(error));
    return 126;
}
