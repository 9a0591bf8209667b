// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/conversion.h"

#include "converter/disk_flush.h"
#include "converter/ffmpeg_process.h"
#include "converter/output_tagging.h"
#include "converter/sound_check.h"
#include "tag/tag_environment.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace drevolk {

namespace {

void say(const std::string& output, const std::string& why)
{
    std::fprintf(stderr, "avf.dll: %s: %s\n", output.c_str(), why.c_str());
}

std::optional<int> figure(const std::optional<std::string>& value)
{
    int read = 0;
    if (!value ||
        std::from_chars(value->data(), value->data() + value->size(), read).ec != std::errc())
        return std::nullopt;
    return read;
}

} // namespace

std::unique_ptr<StagedOutput> prepareOutput(LegacyConversion& conversion, int& status)
{
    status = 1;
    const std::string& output = *conversion.output;
    if (!conversion.overwrite && ::access(output.c_str(), F_OK) == 0) {
        say(output, "already exists; not overwriting");
        return nullptr;
    }
    std::string error;
    auto staged = StagedOutput::createFor(output, conversion.formatNamed, error);
    if (!staged) {
        say(output, error);
        return nullptr;
    }

    // ffmpeg's target exists from the start, so it must not ask whether to overwrite it.
    conversion.ffmpegArguments.insert(conversion.ffmpegArguments.end(), {"-y", staged->target()});
    status = runFfmpeg(conversion.ffmpegArguments);
    if (status != 0)
        return nullptr;
    status = 1;

    // ffmpeg's status alone does not say that the output is whole.
    if (conversion.inputs.empty()) {
        say(output, "no input to check the output against");
        return nullptr;
    }
    const AskedSound asked{figure(conversion.sampleRate), figure(conversion.channels)};
    if (auto why = checkSound(conversion.inputs.front(), staged->target(), asked)) {
        say(output, *why);
        return nullptr;
    }

    if (const auto tags = tagsFromEnvironment()) {
        std::string notice;
        staged = tagOutput(std::move(staged), output, *tags, notice, error);
        if (!staged) {
            say(output, error);
            return nullptr;
        }
        if (!notice.empty())
            std::fprintf(stderr, "%s%s\n", UntaggedNotice.data(), notice.c_str());
    }

    if (auto why = flushToDisk(staged->target())) {
        say(output, "cannot write the output to the disk: " + *why);
        return nullptr;
    }
    status = 0;
    return staged;
}

int publishOutput(StagedOutput& prepared, const LegacyConversion& conversion)
{
    const std::string& output = *conversion.output;
    std::string error;
    if (!prepared.commit(output, conversion.overwrite, error)) {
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
