// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a sound with libavformat: the checking module's own, never in avf.dll.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace drevolk {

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

std::string avError(int code);

// Hands libavformat its bytes through a function, for input that is not a file to be opened.
class CustomInput {
public:
    // Like read(2): the bytes copied, 0 at the end, -1 with errno set when they cannot be had.
    using Read = std::function<int(unsigned char*, int)>;
    // Passes over the next `count` bytes without handing them over: the count passed over, fewer
    // at the end, -1 with errno set when they cannot be had.
    using Skip = std::function<std::int64_t(std::int64_t count)>;

    // With `skip`, libavformat may seek forward, and what it does not need is never copied.
    explicit CustomInput(Read read, Skip skip = {});
    ~CustomInput();
    CustomInput(const CustomInput&) = delete;
    CustomInput& operator=(const CustomInput&) = delete;

    // Null when it could not be made.
    AVIOContext* context() const { return context_; }

private:
    static int readPacket(void* opaque, std::uint8_t* into, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    Read read_;
    Skip skip_;
    // Where the next byte read stands in the input.
    std::int64_t position_ = 0;
    AVIOContext* context_ = nullptr;
};

// The sound of one file: its stream, read to its end.
class SoundReader {
public:
    // Why the file has no sound that can be read; nothing when it has. `input`, when given, is
    // read instead of `path`, and must outlive the reader.
    std::optional<std::string> open(const std::string& path, const CustomInput* input = nullptr);

    const AVStream& stream() const { return *format_->streams[stream_]; }

    // Hands each packet of the sound to `take`, in order, and returns the sound's length in
    // seconds: what its packets hold (see SoundLength). Nothing when a packet cannot be read
    // (`problem` says why) or `take` refused one (`problem` empty).
    std::optional<double> read(const std::function<bool(AVPacket&)>& take, std::string& problem);

    // The length the file's own header promises (an MP3's Xing or Info frame), in seconds;
    // nothing when it promises none.
    std::optional<double> promisedSeconds() const;
    // The name libavformat gives the file's format ("mp3", "flv").
    std::string formatName() const;

private:
    Format format_;
    int stream_ = -1;
};

} // namespace drevolk
