// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "converter/packet_length.h"
#include "converter/sound_length.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace drevolk {

// The sound packets of an FLV stream, read as its bytes come, in order, without libav: the check
// needs no more than their stamps and lengths, so only tag headers, the first bytes of sound tags
// (which say, by codec, how long each lasts) and tag trailers are looked at, and the rest may be
// passed over unseen (`skippable`).
// Damage is read as ffmpeg reads it, so that what is measured is what ffmpeg converts: a sound tag
// whose trailer does not give its size back is not counted. A tag of no known type (stray bytes)
// is passed over by its size when the stream ends within it, and everything after it is lost;
// otherwise the stream is searched byte by byte for the next tag.
class FlvSoundScanner {
public:
    enum class Kind { Unknown, Flv, Other };

    // Hands over the next `size` bytes of the stream.
    void see(const unsigned char* data, std::size_t size);
    // How many of the next bytes need not be seen: they may be passed with `pass` or seen.
    std::uint64_t skippable() const { return skipping_; }
    // Passes over the next `count` bytes unseen; `count` is at most `skippable()`.
    void pass(std::uint64_t count);

    // Whether the stream is an FLV, once its first bytes have come.
    Kind kind() const { return kind_; }
    // The length of the sound seen so far, in seconds; nothing while no sound packet was seen.
    std::optional<double> soundSeconds() const;

private:
    enum class Step { FileHeader, TagHeader, SoundStart, Trailer };

    void take();
    void takeTagHeader();
    void takeSoundStart();
    void expect(Step step, std::size_t bytes, std::uint64_t skipFirst = 0);
    void advance(std::uint64_t count);

    // A sound packet waiting for its tag's trailer.
    struct Packet {
        std::int64_t startMicroseconds = 0;
        std::int64_t durationMicroseconds = 0;
    };

    // The sound as it was before a tag of no known type, which stands until the stream is seen
    // to reach past that tag's size.
    struct Doubt {
        std::uint64_t end = 0;
        SoundLength length;
        bool counted = false;
    };

    Kind kind_ = Kind::Unknown;
    std::uint64_t position_ = 0;
    // Those that can still decide, by the ends they wait for, which rise: a later doubt that
    // ends no further than an earlier one never decides.
    std::deque<Doubt> doubts_;
    // Looking byte by byte for the next tag.
    bool searching_ = false;
    Step step_ = Step::FileHeader;
    std::vector<unsigned char> held_;
    std::size_t needed_ = 9;
    std::uint64_t skipping_ = 0;
    std::uint32_t tagSize_ = 0;
    std::optional<Packet> pending_;
    bool counted_ = false;
    FlvPacketLength packetLength_;
    // Stamps in milliseconds.
    SoundLength length_{1'000'000, 1'000};
};

} // namespace drevolk
