// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/sound_reader.h"

#include "converter/sound_length.h"

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>

namespace drevolk {

// Turns a libav error code into libav's own text for it, as used in the reader's problems.
std::string avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

CustomInput::CustomInput(Read read, Skip skip) : read_(std::move(read)), skip_(std::move(skip))
{
    // Small, so that what lies beyond libavformat's short reach is passed over rather than read.
    const int bufferSize = skip_ ? 16 * 1024 : 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(static_cast<std::size_t>(bufferSize)));
    if (buffer == nullptr)
        return;
    // Write flag 0 makes the context read-only; without a skip no seek callback is given, so
    // libavformat has to read through everything.
    context_ = avio_alloc_context(buffer, bufferSize, 0, this, &CustomInput::readPacket, nullptr,
                                  skip_ ? &CustomInput::seek : nullptr);
    // On failure the buffer is still ours and is freed here; context_ stays null, which open
    // reports as a lack of memory.
    if (context_ == nullptr) {
        av_free(buffer);
        return;
    }
    // Forward only; a seek back fails, which no demuxer needs of a stream read once.
    if (skip_)
        context_->seekable = AVIO_SEEKABLE_NORMAL;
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
    auto* input = static_cast<CustomInput*>(opaque);
    const int count = input->read_(into, size);
    // libavformat expects AVERROR_EOF, not 0, at the end of the input.
    if (count == 0)
        return AVERROR_EOF;
    // A failed read that left errno at 0 is still reported as an error, EIO.
    if (count < 0)
        return AVERROR(errno != 0 ? errno : EIO);
    // Only the bytes handed over move position_, which seek measures from.
    input->position_ += count;
    return count;
}

std::int64_t CustomInput::seek(void* opaque, std::int64_t offset, int whence)
{
    auto* input = static_cast<CustomInput*>(opaque);
    // SEEK_CUR is made absolute from position_; SEEK_END and size queries get ENOSYS, so
    // libavformat learns no size.
    if (whence == SEEK_CUR)
        offset += input->position_;
    else if (whence != SEEK_SET)
        return AVERROR(ENOSYS);
    // A seek back fails with ESPIPE, since bytes passed over cannot be had again.
    if (offset < input->position_)
        return AVERROR(ESPIPE);
    // At position 1000, a SEEK_SET to 5000 skips 4000; near the end fewer may pass, and the
    // position returned is where the input really stands.
    const std::int64_t skipped = input->skip_(offset - input->position_);
    if (skipped < 0)
        return AVERROR(errno != 0 ? errno : EIO);
    input->position_ += skipped;
    return input->position_;
}

std::optional<std::string> SoundReader::open(const std::string& path, const CustomInput* input)
{
    AVFormatContext* opened = avformat_alloc_context();
    // A CustomInput whose context could not be made is refused before libavformat sees it.
    if (opened == nullptr || (input != nullptr && input->context() == nullptr)) {
        avformat_free_context(opened);
        return "cannot be read: " + avError(AVERROR(ENOMEM));
    }
    // Set before avformat_open_input so that it reads through the callbacks; the null path then
    // means no file is opened.
    if (input != nullptr)
        opened->pb = input->context();
    // On failure avformat_open_input frees the context itself, so it is not yet kept in format_.
    if (const int code = avformat_open_input(&opened, input != nullptr ? nullptr : path.c_str(),
                                             nullptr, nullptr);
        code < 0)
        return "cannot be read: " + avError(code);
    // From here format_ owns the context and closes it, on the failures below as well.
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
    const AVRational base = stream().time_base;
    // One second in the stream's time base: 1/1000 gives 1000; a base whose numerator is 0 or less
    // gives 1.
    SoundLength length(base.num > 0 ? base.den / base.num : 1);
    for (;;) {
        const int code = av_read_frame(format_.get(), packet.get());
        if (code == AVERROR_EOF)
            break;
        if (code < 0) {
            problem = "cannot be read to its end: " + avError(code);
            return std::nullopt;
        }
        if (packet->stream_index == stream_) {
            // The presentation stamp is preferred, else the decode stamp; a packet with neither is
            // added with no start.
            const std::int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            length.add(start != AV_NOPTS_VALUE ? std::optional(start) : std::nullopt,
                       packet->duration);
            // Leaving here keeps `problem` empty, which tells callers a refusal from a read error.
            if (!take(*packet))
                return std::nullopt;
        }
        // Packets of the other streams are unreferenced too, so one packet serves every round.
        av_packet_unref(packet.get());
    }
    // A total of 44100 in a base of 1/44100 gives 1.0 s.
    return static_cast<double>(length.total()) * av_q2d(base);
}

std::optional<double> SoundReader::promisedSeconds() const
{
    const AVStream& sound = stream();
    // An unknown or non-positive duration counts as no promise.
    if (sound.duration == AV_NOPTS_VALUE || sound.duration <= 0)
        return std::nullopt;
    return static_cast<double>(sound.duration) * av_q2d(sound.time_base);
}

std::string SoundReader::formatName() const
{
    return format_->iformat != nullptr ? format_->iformat->name : "";
}

} // namespace drevolk
