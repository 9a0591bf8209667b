// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_check.h"

#include "converter/growing_file.h"
#include "converter/sound_reader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <unistd.h>

namespace drevolk {

namespace {

// Enough to see that the start and the end decode.
constexpr std::size_t EndPackets = 8;
constexpr double RelativeTolerance = 0.01;
constexpr double AbsoluteToleranceSeconds = 0.5;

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

    // Starts again after a gap in the packets.
    void restart() { avcodec_flush_buffers(codec_.get()); }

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

std::string describe(const AskedSound& asked)
{
    std::string text;
    if (asked.sampleRate)
        text += std::to_string(*asked.sampleRate) + " Hz";
    if (asked.channels)
        text += (text.empty() ? "" : ", ") + std::to_string(*asked.channels) + " channels";
    return text.empty() ? "sound" : text;
}

// What was read of one sound: its length, or why it has none.
struct Measured {
    double seconds = 0;
    std::optional<std::string> problem;
};

Measured measureSource(const std::string& path, ByteSource* bytes, const std::atomic<bool>& stopped)
{
    std::optional<CustomInput> input;
    if (bytes != nullptr)
        input.emplace([bytes](unsigned char* into, int size) { return bytes->read(into, size); });
    SoundReader reader;
    if (auto why = reader.open(path, input ? &*input : nullptr))
        return {0, "the source " + *why};
    std::string problem;
    const auto length = reader.read([&](AVPacket&) { return !stopped; }, problem);
    if (!length)
        return {0, "the source " + problem};
    return {*length, std::nullopt};
}

Measured measureMade(GrowingFile& made, const AskedSound& asked)
{
    CustomInput input([&made](unsigned char* into, int size) { return made.read(into, size); });
    SoundReader reader;
    if (auto why = reader.open({}, &input))
        return {0, "the output " + *why};
    FrameChecker checker(reader.stream(), asked);
    if (!checker.usable())
        return {0, "the output's sound cannot be decoded"};
    std::size_t count = 0;
    std::deque<Packet> last;
    std::string problem;
    const std::optional<double> length = reader.read(
        [&](AVPacket& packet) {
            ++count;
            // The first two lack the frames their bit reservoir reaches back to.
            if (count <= EndPackets)
                return checker.decode(packet, count > 2);
            last.emplace_back(av_packet_clone(&packet));
            if (last.size() > EndPackets)
                last.pop_front();
            return true;
        },
        problem);
    const std::string asSound = "the output does not decode as " + describe(asked);
    if (!length)
        return {0, problem.empty() ? asSound : "the output " + problem};
    checker.restart();
    for (std::size_t i = 0; i < last.size(); ++i)
        if (!checker.decode(*last[i], i >= 2))
            return {0, asSound};
    if (!checker.decodedAny())
        return {0, "the output holds no " + describe(asked)};
    return {*length, std::nullopt};
}

class FollowingCheck : public SoundFollower {
public:
    explicit FollowingCheck(const FollowRequest& request) : made_(request.outputFd)
    {
        av_log_set_level(AV_LOG_QUIET);
        sourceReading_ =
            std::thread([this, path = request.sourcePath, bytes = request.sourceBytes] {
                source_ = measureSource(path, bytes, stopped_);
            });
        madeReading_ =
            std::thread([this, asked = request.asked] { output_ = measureMade(made_, asked); });
    }
    ~FollowingCheck() override
    {
        stopped_ = true;
        made_.stop();
        join();
    }
    FollowingCheck(const FollowingCheck&) = delete;
    FollowingCheck& operator=(const FollowingCheck&) = delete;

    std::optional<std::string> verdict() override
    {
        made_.whole();
        join();
        if (source_.problem)
            return source_.problem;
        if (output_.problem)
            return output_.problem;
        const double allowed =
            std::max(source_.seconds * RelativeTolerance, AbsoluteToleranceSeconds);
        if (std::abs(output_.seconds - source_.seconds) > allowed) {
            char text[128];
            std::snprintf(text, sizeof text, "the output lasts %.2f s, its source's sound %.2f s",
                          output_.seconds, source_.seconds);
            return text;
        }
        return std::nullopt;
    }

private:
    void join()
    {
        for (std::thread* reading : {&sourceReading_, &madeReading_})
            if (reading->joinable())
                reading->join();
    }

    GrowingFile made_;
    std::atomic<bool> stopped_ = false;
    Measured source_;
    Measured output_;
    std::thread sourceReading_;
    std::thread madeReading_;
};

} // namespace

std::unique_ptr<SoundFollower> followSound(const FollowRequest& request)
{
    return std::make_unique<FollowingCheck>(request);
}

std::optional<std::string> checkSound(const std::string& source, const std::string& made,
                                      const AskedSound& asked)
{
    const int fd = ::open(made.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "the output cannot be read: " + std::string(std::strerror(errno));
    auto check = followSound({source, nullptr, fd, asked});
    auto why = check->verdict();
    check.reset();
    ::close(fd);
    return why;
}

} // namespace drevolk
