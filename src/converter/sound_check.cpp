// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_check.h"

#include "converter/followed_readings.h"
#include "converter/sound_reader.h"
#include "converter/sound_verdict.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

namespace drevolk {

namespace {

// Enough to see that the start and the end decode.
constexpr std::size_t EndPackets = 8;

// Decodes packets of one sound and checks each frame against what was asked.
class FrameChecker {
public:
    FrameChecker(const AVStream& stream, const AskedSound& asked) : asked_(asked)
    {
        const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
        if (decoder == nullptr)
            return;
        codec_.reset(avcodec_alloc_context3(decoder));
        if (codec_ && (avcodec_parameters_to_context(codec_.get(), stream.codecpar) < 0 ||
                       avcodec_open2(codec_.get(), decoder, nullptr) < 0))
            codec_.reset();
    }

    bool usable() const { return codec_ != nullptr; }

    // Decodes one packet; when `checked`, it must decode into sound of the asked form.
    bool decode(const AVPacket& packet, bool checked)
    {
        if (avcodec_send_packet(codec_.get(), &packet) < 0)
            return !checked;
        while (avcodec_receive_frame(codec_.get(), frame_.get()) >= 0) {
            const bool asked =
                (!asked_.sampleRate || frame_->sample_rate == *asked_.sampleRate) &&
                (!asked_.channels || frame_->ch_layout.nb_channels == *asked_.channels);
            av_frame_unref(frame_.get());
            if (checked && !asked)
                return false;
            decodedChecked_ = decodedChecked_ || checked;
        }
        return true;
    }

    bool decodedAny() const { return decodedChecked_; }

private:
    const AskedSound asked_;
    Codec codec_;
    Frame frame_{av_frame_alloc()};
    bool decodedChecked_ = false;
};

// What was read of one sound: its length, or why it has none.
struct Measured {
    double seconds = 0;
    std::optional<std::string> problem;
    // The longest packet, in seconds.
    double longestPacket = 0;
};

Measured measureSource(const SourceRequest& request, const std::atomic<bool>& stopped)
{
    std::optional<CustomInput> input;
    if (request.path.empty()) {
        std::size_t started = 0;
        const auto read = [&](unsigned char* into, int size) {
            if (started < request.start.size()) {
                const auto count =
                    std::min(request.start.size() - started, static_cast<std::size_t>(size));
                std::memcpy(into, request.start.data() + started, count);
                started += count;
                return static_cast<int>(count);
            }
            return request.input->read(into, size);
        };
        // What was taken already is handed over again before anything is passed over.
        const auto skip = [&](std::int64_t count) -> std::int64_t {
            const auto held = static_cast<std::int64_t>(request.start.size() - started);
            const std::int64_t fromHeld = std::min(held, count);
            started += static_cast<std::size_t>(fromHeld);
            const std::int64_t rest = request.input->skip(count - fromHeld);
            return rest < 0 ? -1 : fromHeld + rest;
        };
        input.emplace(read, skip);
    }
    SoundReader reader;
    if (auto why = reader.open(request.path, input ? &*input : nullptr))
        return {0, "the source " + *why};
    std::string problem;
    const auto length = reader.read([&](AVPacket&) { return !stopped; }, problem);
    if (!length)
        return {0, "the source " + problem};
    return {*length, std::nullopt};
}

// The whole output read as it grows: its length, and that its last packets decode as asked.
Measured measureMade(GrowingFile& made, const AskedSound& asked)
{
    CustomInput input([&made](unsigned char* into, int size) { return made.read(into, size); });
    SoundReader reader;
    if (auto why = reader.open({}, &input))
        return {0, "the output " + *why};
    FrameChecker checker(reader.stream(), asked);
    if (!checker.usable())
        return {0, "the output's sound cannot be decoded"};
    std::deque<Packet> last;
    std::string problem;
    std::int64_t longest = 0;
    const std::optional<double> length = reader.read(
        [&](AVPacket& packet) {
            longest = std::max(longest, packet.duration);
            last.emplace_back(av_packet_clone(&packet));
            if (last.size() > EndPackets)
                last.pop_front();
            return true;
        },
        problem);
    const std::string asSound = "the output does not decode as " + describe(asked);
    if (!length)
        return {0, problem.empty() ? asSound : "the output " + problem};
    // The first two lack the frames their bit reservoir reaches back to.
    for (std::size_t i = 0; i < last.size(); ++i)
        if (!checker.decode(*last[i], i >= 2))
            return {0, asSound};
    const double packet = static_cast<double>(longest) * av_q2d(reader.stream().time_base);
    return {*length, std::nullopt, packet};
}

// The output's start read again once nothing more will write to it: it decodes as asked, and
// says how long it is. Nothing when it holds, else why not.
struct Start {
    std::optional<std::string> problem;
    std::optional<double> promised;
    std::string format;
};

Start refused(std::string why)
{
    return {std::move(why), std::nullopt, {}};
}

Start checkStart(const std::string& path, const AskedSound& asked)
{
    SoundReader reader;
    if (auto why = reader.open(path))
        return refused("the output " + *why);
    FrameChecker checker(reader.stream(), asked);
    if (!checker.usable())
        return refused("the output's sound cannot be decoded");
    std::size_t count = 0;
    std::string problem;
    const std::string asSound = "the output does not decode as " + describe(asked);
    const auto read = reader.read(
        [&](AVPacket& packet) {
            ++count;
            return count <= EndPackets && checker.decode(packet, count > 2);
        },
        problem);
    if (!read && !problem.empty())
        return refused("the output " + problem);
    if (count <= EndPackets && !read)
        return refused(asSound);
    if (!checker.decodedAny())
        return refused("the output holds no " + describe(asked));
    return {std::nullopt, reader.promisedSeconds(), reader.formatName()};
}

class FollowingCheck : public SoundFollower {
public:
    explicit FollowingCheck(const FollowRequest& request)
        : outputPath_(request.outputPath), asked_(request.asked),
          readings_(request.sourceFd, request.sourceFd < 0, request.outputFd)
    {
        av_log_set_level(AV_LOG_QUIET);
        readings_.start(
            [this, path = request.sourcePath] {
                source_ = measureSource({path, path.empty() ? &readings_.source() : nullptr, {}},
                                        readings_.stopped());
            },
            [this] { output_ = measureMade(readings_.output(), asked_); });
    }
    FollowingCheck(const FollowingCheck&) = delete;
    FollowingCheck& operator=(const FollowingCheck&) = delete;

    std::optional<std::string> verdict() override
    {
        readings_.finish();
        if (source_.problem)
            return source_.problem;
        if (output_.problem)
            return output_.problem;
        const Start start = checkStart(outputPath_, asked_);
        if (start.problem)
            return start.problem;
        char text[160];
        // An MP3 gets its length in its header once all of it has been written; a failed write
        // leaves none, or another. Read as it grew, its header frame may count as one packet more.
        if (start.format == "mp3" &&
            (!start.promised ||
             std::abs(output_.seconds - *start.promised) > output_.longestPacket + 1e-6)) {
            if (!start.promised)
                return "the output was not written to its end: its header says no length";
            std::snprintf(text, sizeof text,
                          "the output was not written to its end: it holds %.2f s, its header "
                          "says %.2f s",
                          output_.seconds, *start.promised);
            return text;
        }
        return lengthMismatch(output_.seconds, source_.seconds);
    }

private:
    const std::string outputPath_;
    const AskedSound asked_;
    Measured source_;
    Measured output_;
    // Last, so that the readings stop before what they fill goes.
    FollowedReadings readings_;
};

} // namespace

SourceMeasure measureOtherSource(const SourceRequest& request, const std::atomic<bool>& stopped)
{
    av_log_set_level(AV_LOG_QUIET);
    const Measured measured = measureSource(request, stopped);
    return {measured.seconds, measured.problem};
}

std::unique_ptr<SoundFollower> followSound(const FollowRequest& request)
{
    return std::make_unique<FollowingCheck>(request);
}

} // namespace drevolk
