// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/conversion.h"

#include "converter/check_loader.h"
#include "converter/disk_flush.h"
#include "converter/ffmpeg_process.h"
#include "converter/output_tagging.h"
#include "converter/source_tap.h"
#include "tag/tag_environment.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

// ffmpeg's run with the check that follows it: the source passed on from standard input when it
// arrives there, and the output read as ffmpeg writes it.
class FollowedRun {
public:
    FollowedRun(LegacyConversion& conversion, const StagedOutput& staged, bool sourceOnStdin)
        : conversion_(conversion), staged_(staged), sourceOnStdin_(sourceOnStdin)
    {
    }
    FollowedRun(const FollowedRun&) = delete;
    FollowedRun& operator=(const FollowedRun&) = delete;
    ~FollowedRun()
    {
        // The check may be waiting for source bytes that will not come now.
        if (tap_)
            tap_->abandon();
        check_.reset();
        tap_.reset();
        if (outputFd_ >= 0)
            ::close(outputFd_);
    }

    // ffmpeg's exit status, once it has ended.
    int run()
    {
        int input[2] = {-1, -1};
        if (sourceOnStdin_ && ::pipe2(input, O_CLOEXEC) != 0) {
            std::fprintf(stderr, "avf.dll: cannot run ffmpeg: %s\n", std::strerror(errno));
            return 127;
        }
        const StartedFfmpeg started = startFfmpeg(conversion_.ffmpegArguments, input[0]);
        if (input[0] >= 0)
            ::close(input[0]);
        if (started.pid < 0) {
            if (input[1] >= 0)
                ::close(input[1]);
            return started.status;
        }
        if (sourceOnStdin_)
            tap_ = std::make_unique<SourceTap>(STDIN_FILENO, input[1]);
        startCheck();
        return awaitFfmpeg(started.pid);
    }

    // Once ffmpeg has ended well: nothing when its output holds, else why not.
    std::optional<std::string> verdict()
    {
        if (!check_)
            return checkMissing_;
        return check_->verdict();
    }

private:
    void startCheck()
    {
        if (!sourceOnStdin_ && conversion_.inputs.empty()) {
            checkMissing_ = "no input to check the output against";
            return;
        }
        outputFd_ = ::open(staged_.target().c_str(), O_RDONLY | O_CLOEXEC);
        if (outputFd_ < 0) {
            checkMissing_ = std::string("cannot read the output: ") + std::strerror(errno);
            return;
        }
        const AskedSound asked{figure(conversion_.sampleRate), figure(conversion_.channels)};
        const std::string sourcePath = sourceOnStdin_ ? "" : conversion_.inputs.front();
        check_ = startSoundCheck({sourcePath, tap_.get(), outputFd_, asked}, checkMissing_);
    }

    LegacyConversion& conversion_;
    const StagedOutput& staged_;
    const bool sourceOnStdin_;
    std::unique_ptr<SourceTap> tap_;
    int outputFd_ = -1;
    std::unique_ptr<SoundFollower> check_;
    std::string checkMissing_;
};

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
