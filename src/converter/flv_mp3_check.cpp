// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/flv_mp3_check.h"

#include "converter/flv_sound.h"
#include "converter/followed_readings.h"
#include "converter/mp3_check.h"
#include "converter/sound_verdict.h"
#include "converter/source_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <thread>
#include <unistd.h>
#include <vector>

namespace drevolk {

namespace {

// What is read at once where the tags must be seen: a few small tags, or a large one's start.
constexpr int LookBytes = 4096;

// Gives a measure of zero seconds with a problem built from `errno`. `how` goes after "the source
// cannot be read", as in " to its end", so `errno` must still hold the failing call's value when
// this runs.
SourceMeasure cannotRead(const char* how)
{
    return {0, std::string("the source cannot be read") + how + ": " + std::strerror(errno)};
}

// The source's file opened by its path when it is whole already, closed with this.
struct WholeSource {
    // The path is opened only when no arriving descriptor was given (`sourceFd` < 0). `errno` is
    // captured into `error` at once, before later calls can change it; `error` is only read when a
    // path was given.
    explicit WholeSource(const FollowRequest& request)
        : fd(request.sourceFd < 0 ? ::open(request.sourcePath.c_str(), O_RDONLY | O_CLOEXEC) : -1),
          error(fd < 0 ? errno : 0)
    {
    }
    // Closes only a descriptor this opened; an arriving source's descriptor stays open.
    ~WholeSource()
    {
        if (fd >= 0)
            ::close(fd);
    }
    WholeSource(const WholeSource&) = delete;
    WholeSource& operator=(const WholeSource&) = delete;

    const int fd;
    const int error;
};

// Measures the source and the growing MP3 on two threads started by the constructor, then compares
// their results in `verdict` once both are joined.
class FlvMp3Check : public SoundFollower {
public:
    // `readings_` is built last, after `wholeSource_`, so `wholeSource_.fd` exists when it is
    // handed over. A source opened by its path is declared whole at once, so its reads never wait
    // for growth.
    FlvMp3Check(const FollowRequest& request, MeasureSource (*other)(std::string& error))
        : wholeSource_(request), outputFd_(request.outputFd), outputPath_(request.outputPath),
          asked_(request.asked), other_(other),
          readings_(request.sourceFd >= 0 ? request.sourceFd : wholeSource_.fd,
                    request.sourceFd < 0, request.outputFd)
    {
        // Both threads run from here on. They write `source_` and `output_`, which `verdict` reads
        // only after `finish` has joined them. The source thread measures nothing when the seconds
        // were already known, and gets an empty path for an arriving source.
        readings_.start(
            [this, path = request.sourceFd >= 0 ? std::string() : request.sourcePath,
             measured = request.sourceSeconds] {
                source_ = measured ? SourceMeasure{*measured, std::nullopt} : measureSource(path);
            },
            [this] { output_ = measureMadeMp3(readings_.output(), outputFd_, asked_); });
    }
    FlvMp3Check(const FlvMp3Check&) = delete;
    FlvMp3Check& operator=(const FlvMp3Check&) = delete;

    // `finish` declares both files whole and waits for both readings. The first problem found
    // wins, in order: source, output, MP3 header, frame count, length.
    std::optional<std::string> verdict() override
    {
        readings_.finish();
        if (source_.problem)
            return source_.problem;
        if (output_.problem)
            return output_.problem;
        const Mp3Start start = checkMp3Start(outputPath_, asked_);
        if (start.problem)
            return start.problem;
        // An MP3 gets its count of frames in its header once all of it has been written; a failed
        // write leaves none, or another.
        if (!start.promisedFrames)
            return "the output was not written to its end: its header says no length";
        // One frame either way is allowed: 1000 counted against 1001 promised passes, against 1002
        // it fails.
        if (std::llabs(output_.frames - *start.promisedFrames) > 1) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "the output was not written to its end: it holds %lld frames, its "
                          "header says %lld",
                          static_cast<long long>(output_.frames),
                          static_cast<long long>(*start.promisedFrames));
            return text;
        }
        return lengthMismatch(output_.seconds, source_.seconds);
    }

private:
    // `path`: the whole source's, empty when it arrives.
    SourceMeasure measureSource(const std::string& path)
    {
        // A path was given but could not be opened: that open's `errno` is restored and reported.
        if (!path.empty() && wholeSource_.fd < 0) {
            errno = wholeSource_.error;
            return cannotRead("");
        }
        SourceInput* const input = &readings_.source();
        FlvSoundScanner scanner;
        // What was read before the kind of the source was known.
        std::string start;
        std::vector<unsigned char> piece(LookBytes);
        // The loop ends on a stop, once the source is seen not to be an FLV, or at the input's end
        // (a read or skip giving 0).
        while (!readings_.stopped() && scanner.kind() != FlvSoundScanner::Kind::Other) {
            // Bytes the scanner does not need are passed over without being read. The count is
            // clamped to the largest `int64_t` because `skippable` is unsigned.
            if (scanner.skippable() > 0) {
                const auto wanted = static_cast<std::int64_t>(std::min<std::uint64_t>(
                    scanner.skippable(), std::numeric_limits<std::int64_t>::max()));
                const std::int64_t skipped = input->skip(wanted);
                if (skipped < 0)
                    return cannotRead(" to its end");
                if (skipped == 0)
                    break;
                scanner.pass(static_cast<std::uint64_t>(skipped));
                continue;
            }
            const int count = input->read(piece.data(), LookBytes);
            if (count < 0)
                return cannotRead(" to its end");
            if (count == 0)
                break;
            // A piece is kept whole while the kind is unknown, before `see` decides it.
            // `measureOther` is then handed the bytes already consumed from the input.
            if (scanner.kind() == FlvSoundScanner::Kind::Unknown)
                start.append(reinterpret_cast<const char*>(piece.data()),
                             static_cast<std::size_t>(count));
            scanner.see(piece.data(), static_cast<std::size_t>(count));
        }
        if (readings_.stopped())
            return {0, "the source was not read to its end"};
        // This is reached also when the input ended before the kind was known, as with fewer than
        // the header's bytes; that source goes to the other measurer too.
        if (scanner.kind() != FlvSoundScanner::Kind::Flv)
            return measureOther({path, input, start});
        const auto seconds = scanner.soundSeconds();
        if (!seconds)
            return {0, "the source has no sound"};
        return {*seconds, std::nullopt};
    }

    SourceMeasure measureOther(const SourceRequest& request)
    {
        std::string error;
        // `other_` gives a measurer, or null with `error` saying why none could be had.
        const MeasureSource measure = other_(error);
        if (measure == nullptr)
            return {0, error};
        return measure(request, readings_.stopped());
    }

    const WholeSource wholeSource_;
    const int outputFd_;
    const std::string outputPath_;
    const AskedSound asked_;
    MeasureSource (*const other_)(std::string& error);
    SourceMeasure source_;
    MadeMp3 output_;
    // Last, so that the readings stop before what they fill goes.
    FollowedReadings readings_;
};

} // namespace

std::unique_ptr<SoundFollower> followMp3FromFlv(const FollowRequest& request,
                                                MeasureSource (*other)(std::string& error))
{
    return std::make_unique<FlvMp3Check>(request, other);
}

// The source is opened by its path, so it is read whole. The check is destroyed before the
// output's descriptor is closed, so its threads have stopped using it.
std::optional<std::string> checkMp3FromFlv(const std::string& source, const std::string& made,
                                           const AskedSound& asked,
                                           MeasureSource (*other)(std::string& error))
{
    const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "the output cannot be read: " + std::string(std::strerror(errno));
    // Fields in order: source path, no arriving descriptor, output descriptor, output path, asked
    // sound, no known source length.
    auto check = followMp3FromFlv({source, -1, fd, made, asked, std::nullopt}, other);
    auto why = check->verdict();
    check.reset();
    ::close(fd);
    return why;
}

} // namespace drevolk
