// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/conversion.h"

#include "converter/check_loader.h"
#include "converter/confined_ffmpeg.h"
#include "converter/disk_flush.h"
#include "converter/ffmpeg_process.h"
#include "converter/followed_run.h"
#include "converter/output_tagging.h"
#include "tag/tag_environment.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace drevolk {

namespace {

void say(const std::string& output, const std::string& why)
{
    std::fprintf(stderr, "avf.dll: %s: %s\n", output.c_str(), why.c_str());
}

// A termination request noted or waiting: the output is never published after it. True with
// `status` set when one came.
bool endedOnRequest(const std::string& output, int& status)
{
    int signal = terminationRequest();
    sigset_t pending;
    if (signal == 0 && ::sigpending(&pending) == 0) {
        for (const int request : {SIGTERM, SIGINT, SIGHUP})
            if (sigismember(&pending, request) == 1)
                signal = request;
    }
    if (signal == 0)
        return false;
    say(output, "asked to end; not published");
    status = 128 + signal;
    return true;
}

// Why ffmpeg was ended by a signal, when one ended it.
std::optional<std::string> endedBySignal(int status)
{
    if (status <= 128)
        return std::nullopt;
    const int signal = status - 128;
    std::string why = std::string("ffmpeg was ended by a signal (") + strsignal(signal) + ")";
    if (signal == SIGXFSZ)
        why += ": it wrote more than the source's sound can make";
    else if (signal == SIGXCPU)
        why += ": it took more processor time than the source's sound can need";
    return why;
}

} // namespace

std::unique_ptr<StagedOutput> prepareOutput(LegacyConversion& conversion, bool sourceOnStdin,
                                            int& status)
{
    status = 1;
    const std::string& output = *conversion.output;
    if (!conversion.overwrite && ::access(output.c_str(), F_OK) == 0) {
        say(output, "already exists; not overwriting");
        return nullptr;
    }
    if (auto why = findCheckModule()) {
        say(output, *why);
        return nullptr;
    }
    StagedOutput::removeLeftovers(output);
    std::string error;
    auto staged = StagedOutput::createFor(output, conversion.formatNamed(), error);
    if (!staged) {
        say(output, error);
        return nullptr;
    }

    const auto tags = tagsFromEnvironment();
    std::vector<std::string>& arguments = conversion.ffmpegArguments;
    if (tags)
        arguments.insert(arguments.end(), {std::string(TagRoomOption), tagRoomBytes(*tags)});
    // ffmpeg's target exists from the start, so it must not ask whether to overwrite it.
    arguments.insert(arguments.end(), {"-y", staged->target()});
    // Before any thread starts, and before the source is read.
    const auto ffmpeg = confineConversion(conversion, staged->target(), staged->inheritedFd(),
                                          sourceOnStdin, error);
    if (!ffmpeg) {
        say(output, error);
        return nullptr;
    }
    FollowedRun run(conversion, *staged, sourceOnStdin, *ffmpeg);
    status = run.run();
    if (endedOnRequest(output, status))
        return nullptr;
    if (status != 0) {
        if (auto why = endedBySignal(status))
            say(output, *why);
        return nullptr;
    }
    status = 1;
    if (auto why = run.writeFailure()) {
        say(output, "cannot write it: " + *why);
        return nullptr;
    }

    // The tag goes on before the check, which reads the output's start again as it then is.
    if (tags) {
        std::string notice;
        if (!tagOutput(*staged, *tags, notice, error)) {
            say(output, error);
            return nullptr;
        }
        if (!notice.empty())
            std::fprintf(stderr, "%s%s\n", UntaggedNotice.data(), notice.c_str());
    }

    // ffmpeg's status alone does not say that the output is whole.
    const auto checkedBytes = staged->size();
    if (auto why = run.verdict()) {
        say(output, *why);
        return nullptr;
    }
    if (auto why = staged->changedSince(checkedBytes)) {
        say(output, *why);
        return nullptr;
    }

    if (auto why = flushToDisk(staged->target())) {
        say(output, "cannot write the output to the disk: " + *why);
        return nullptr;
    }
    if (endedOnRequest(output, status))
        return nullptr;
    status = 0;
    staged->noteChecked(checkedBytes);
    return staged;
}

int publishOutput(StagedOutput& prepared, const LegacyConversion& conversion)
{
    const std::string& output = *conversion.output;
    // A request that comes from now on waits until the output has its name; one that came
    // already keeps it from getting one.
    const sigset_t requests = requestSignals();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &requests, &previous);
    int status = 0;
    if (endedOnRequest(output, status))
        return status;
    // Nothing may have cut it or made a hole in it since it was checked.
    if (auto why = prepared.changedSinceChecked()) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        say(output, *why);
        return 1;
    }
    std::string error;
    const bool named = prepared.commit(output, conversion.overwrite, error);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!named) {
        say(output, error);
        return 1;
    }
    const std::string folder = std::filesystem::path(output).parent_path().string();
    if (auto why = flushToDisk(folder.empty() ? "." : folder)) {
        say(output, "cannot write its folder to the disk: " + *why);
        return 1;
    }
    return 0;
}

} // namespace drevolk
