// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_check.h"

#include "converter/growing_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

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

struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFreer {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Hands libavformat its bytes through a function, for input that is not a file to be opened.
class CustomInput {
public:
    using Read = std::function<int(unsigned char*, int)>;

    explicit CustomInput(Read read) : read_(std::move(read))
    {
        constexpr int BufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
        if (buffer == nullptr)
            return;
        context_ = avio_alloc_context(buffer, BufferSize, 0, this, &CustomInput::readPacket,
                                      nullptr, nullptr);
        if (context_ == nullptr)
            av_free(buffer);
    }
    ~CustomInput()
    {
        if (context_ == nullptr)
            return;
        // libavformat may have replaced the buffer it was given.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    CustomInput(const CustomInput&) = delete;
    CustomInput& operator=(const CustomInput&) = delete;

    AVIOContext* context() const { return context_; }

private:
    static int readPacket(void* opaque, std::uint8_t* into, int size)
    {
        const int count = static_cast<CustomInput*>(opaque)->read_(into, size);
        if (count == 0)
            return AVERROR_EOF;
        return count > 0 ? count : AVERROR(errno != 0 ? errno : EIO);
    }

    Read read_;
    AVIOContext* context_ = nullptr;
};

// The sound of one file: its stream, read to its end.
class SoundReader {
public:
    // Why the file has no sound that can be read; nothing when it has. `input`, when given, must
    // outlive the reader.
    std::optional<std::string> open(const std::string& path, const CustomInput* input = nullptr)
    {
        AVFormatContext* opened = avformat_alloc_context();
        if (opened == nullptr || (input != nullptr && input->context() == nullptr)) {
            avformat_free_context(opened);
            return "cannot be read: " + avError(AVERROR(ENOMEM));
        }
        if (input != nullptr)
            opened->pb = input->context();
        if (const int code = avformat_open_input(&opened, input != nullptr ? nullptr : path.c_str(),
                                                 nullptr, nullptr);
            code < 0)
            return "cannot be read: " + avError(code);
        format_.reset(opened);
        if (const int code = avformat_find_stream_info(opened, nullptr); code < 0)
            return "cannot be read: " + avError(code);
        stream_ = av_find_best_stream(opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (stream_ < 0)
            return "has no sound";
        // The demuxer then skips the other streams' bytes instead of handing them over.
        for (unsigned i = 0; i < opened->nb_streams; ++i)
            if (static_cast<int>(i) != stream_)
                opened->streams[i]->discard = AVDISCARD_ALL;
        return std::nullopt;
    }

    const AVStream& stream() const { return *format_->streams[stream_]; }

    // Hands each packet of the sound to `take`, in order, and returns the sound's length in
    // seconds, from the first packet's start to the last one's end. Nothing when a packet cannot
    // be read (`problem` says why) or `take` refused one (`problem` empty).
    std::optional<double> read(const std::function<bool(AVPacket&)>& take, std::string& problem)
    {
        Packet packet(av_packet_alloc());
        std::int64_t first = std::numeric_limits<std::int64_t>::max();
        std::int64_t end = std::numeric_limits<std::int64_t>::min();
        for (;;) {
            const int code = av_read_frame(format_.get(), packet.get());
            if (code == AVERROR_EOF)
                break;
            if (code < 0) {
                problem = "cannot be read to its end: " + avError(code);
                return std::nullopt;
            }
            if (packet->stream_index == stream_) {
                const std::int64_t start =
                    packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                if (start != AV_NOPTS_VALUE) {
                    first = std::min(first, start);
                    end = std::max(end, start + packet->duration);
                }
                if (!take(*packet))
                    return std::nullopt;
            }
            av_packet_unref(packet.get());
        }
        if (end < first)
            return 0.0;
        return static_cast<double>(end - first) * av_q2d(stream().time_base);
    }

private:
    Format format_;
    int stream_ = -1;
};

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
