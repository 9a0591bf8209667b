// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_reader.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <limits>

namespace drevolk {

std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

CustomInput::CustomInput(Read read) : read_(std::move(read))
{
    constexpr int BufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(BufferSize));
    if (buffer == nullptr)
        return;
    context_ =
        avio_alloc_context(buffer, BufferSize, 0, this, &CustomInput::readPacket, nullptr, nullptr);
    if (context_ == nullptr)
        av_free(buffer);
}

CustomInput::~CustomInput()
{
    if (context_ == nullptr)
        return;
    // libavformat may have replaced the buffer it was given.
    av_freep(&context_->buffer);
    avio_context_free(&context_);
}

int CustomInput::readPacket(void* opaque, std::uint8_t* into, int size)
{
    const int count = static_cast<CustomInput*>(opaque)->read_(into, size);
    if (count == 0)
        return AVERROR_EOF;
    return count > 0 ? count : AVERROR(errno != 0 ? errno : EIO);
}

std::optional<std::string> SoundReader::open(const std::string& path, const CustomInput* input)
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

std::optional<double> SoundReader::read(const std::function<bool(AVPacket&)>& take,
                                        std::string& problem)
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
            const std::int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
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

} // namespace drevolk
