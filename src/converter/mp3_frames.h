// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

struct mpg123_handle_struct;

namespace drevolk {

// One frame of an MP3, as its header says it.
struct Mp3Frame {
    // Where it starts in the stream.
    std::int64_t position = 0;
    long sampleRate = 0;
    int channels = 0;
    int samples = 0;
    // The frame is the Xing or Info frame that heads an MP3 and holds no sound, only its count of
    // the sound frames that follow, when it gives one.
    bool header = false;
    std::optional<std::int64_t> promisedFrames;
};

// The frames of an MP3 handed over piece by piece, found by libmpg123. Only the frames asked to
// be decoded are.
class Mp3Frames {
public:
    Mp3Frames();
    ~Mp3Frames();
    Mp3Frames(const Mp3Frames&) = delete;
    Mp3Frames& operator=(const Mp3Frames&) = delete;

    // False when libmpg123 could not be set up, or the stream broke off in a way it cannot step
    // over.
    bool usable() const { return handle_ != nullptr && !broken_; }

    // Hands over the next bytes of the stream.
    void feed(const unsigned char* data, std::size_t size);
    // The next whole frame among the bytes handed over; nothing when more are needed, or the
    // stream broke (`usable()` then says so).
    std::optional<Mp3Frame> next();
    // Decodes the frame `next` gave last: the rate and channels of its sound, nothing when it
    // does not decode.
    struct Sound {
        long sampleRate = 0;
        int channels = 0;
    };
    std::optional<Sound> decode();

private:
    mpg123_handle_struct* handle_ = nullptr;
    bool broken_ = false;
};

} // namespace drevolk
