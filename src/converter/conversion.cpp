// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/conversion.h"

#include "converter/disk_flush.h"
#include "converter/followed_run.h"
#include "converter/output_tagging.h"
#include "tag/tag_environment.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace drevolk {

namespace {

void say(const std::string& output, const std::string& why)
{
    std::fprintf(stderr, "avf.dll: %s: %s\n", output.c_str(), why.c_str());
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
    std::string error;
    auto staged = StagedOutput::createFor(output, conversion.formatNamed, error);
    if (!staged) {
        say(output, error);
        return nullptr;
    }

    const auto tags = tagsFromEnvironment();
    std::vector<std::string>& arguments = conversion.ffmpegArguments;
    if (tags)
        arguments.insert(arguments.end(), {std::string(TagRoomOption), std::string(TagRoomBytes)});
    // ffmpeg's target exists from the start, so it must not ask whether to overwrite it.
    arguments.insert(arguments.end(), {"-y", staged->target()});
    FollowedRun run(conversion, *staged, sourceOnStdin);
    status = run.run();
    if (status != 0)
        return nullptr;
    status = 1;

    // ffmpeg's status alone does not say that the output is whole.
    if (auto why = run.verdict()) {
        say(output, *why);
        return nullptr;
    }

    if (tags) {
        std::string notice;
        if (!tagOutput(*staged, *tags, notice, error)) {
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
