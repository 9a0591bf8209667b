// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/mp3_frames.h"

#include <cstring>
#include <mpg123.h>
#include <mutex>

namespace drevolk {

namespace {

// Joins four bytes with the most significant first; for example, 00 00 01 00 gives 256.
std::uint32_t bigEndian(const unsigned char* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// A Xing or Info tag stands right after the frame's side information.
void readHeaderFrame(mpg123_handle* handle, const mpg123_frameinfo2& info, Mp3Frame& frame)
{
    unsigned long header = 0;
    unsigned char* body = nullptr;
    std::size_t size = 0;
    // Only layer III frames are looked into. mpg123_framedata gives the frame's body after its
    // 4-byte header.
    if (info.layer != 3 || mpg123_framedata(handle, &header, &body, &size) != MPG123_OK)
        return;
    const bool mono = info.mode == MPG123_M_MONO;
    // The size of the side information: MPEG-1 uses 17 bytes for mono and 32 otherwise; MPEG-2 and
    // 2.5 use 9 and 17.
    std::size_t offset = info.version == MPG123_1_0 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // A CRC takes 2 more bytes before the side information.
    if ((info.flags & MPG123_CRC) != 0)
        offset += 2;
    // The tag's 4-byte name and its 4-byte flags must both lie within the body.
    if (size < offset + 8)
        return;
    const unsigned char* tag = body + offset;
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0)
        return;
    frame.header = true;
    // Flag bit 0 says a frame count follows at tag + 8, and 4 more bytes must be there to read it.
    if ((bigEndian(tag + 4) & 1) != 0 && size >= offset + 12)
        frame.promisedFrames = bigEndian(tag + 8);
}

} // namespace

Mp3Frames::Mp3Frames()
{
    // mpg123_init runs once per process. Its result is kept, so every later reader built after a
    // failed init stays unusable.
    static std::once_flag initialised;
    static bool ready = false;
    std::call_once(initialised, [] { ready = mpg123_init() == MPG123_OK; });
    if (!ready)
        return;
    int error = MPG123_OK;
    // When the handle cannot be made, `handle_` stays null and `usable()` is false.
    handle_ = mpg123_new(nullptr, &error);
    if (handle_ == nullptr)
        return;
    // The Xing or Info frame is handed over as a frame, so that its count can be read.
    if (mpg123_param2(handle_, MPG123_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0) !=
            MPG123_OK ||
        mpg123_open_feed(handle_) != MPG123_OK) {
        // A half set-up handle is dropped, so the reader is unusable rather than partly set up.
        mpg123_delete(handle_);
        handle_ = nullptr;
    }
}

Mp3Frames::~Mp3Frames()
{
    if (handle_ != nullptr)
        mpg123_delete(handle_);
}

void Mp3Frames::feed(const unsigned char* data, std::size_t size)
{
    // Bytes given to an unusable reader are dropped. A refused feed marks the stream broken.
    if (usable() && size > 0 && mpg123_feed(handle_, data, size) != MPG123_OK)
        broken_ = true;
}

std::optional<Mp3Frame> Mp3Frames::next()
{
    if (!usable())
        return std::nullopt;
    // The next frame is parsed without being decoded. MPG123_NEED_MORE leaves the reader usable,
    // so the caller feeds more bytes and asks again.
    int code = mpg123_framebyframe_next(handle_);
    if (code == MPG123_NEED_MORE)
        return std::nullopt;
    // A change of format still hands over its frame; any other code breaks the stream for good.
    if (code != MPG123_OK && code != MPG123_NEW_FORMAT) {
        broken_ = true;
        return std::nullopt;
    }
    mpg123_frameinfo2 info = {};
    if (mpg123_info2(handle_, &info) != MPG123_OK) {
        broken_ = true;
        return std::nullopt;
    }
    Mp3Frame frame;
    // The frame's byte offset in the fed stream, which the check later uses to read the file again
    // from there.
    frame.position = mpg123_framepos(handle_);
    frame.sampleRate = info.rate;
    // Every mode other than mono, such as stereo, joint stereo or dual channel, counts as 2
    // channels.
    frame.channels = info.mode == MPG123_M_MONO ? 1 : 2;
    frame.samples = mpg123_spf(handle_);
    readHeaderFrame(handle_, info, frame);
    return frame;
}

std::optional<Mp3Frames::Sound> Mp3Frames::decode()
{
    off_t number = 0;
    unsigned char* audio = nullptr;
    std::size_t bytes = 0;
    // Decodes the frame that `next` found last; it has no frame to decode before the first call of
    // `next`.
    if (!usable() || mpg123_framebyframe_decode(handle_, &number, &audio, &bytes) != MPG123_OK)
        return std::nullopt;
    Sound sound;
    int encoding = 0;
    // The rate and channels come from the decoder's output format, not from the frame's header.
    if (mpg123_getformat2(handle_, &sound.sampleRate, &sound.channels, &encoding, 0) != MPG123_OK)
        return std::nullopt;
    return sound;
}

} // namespace drevolk
