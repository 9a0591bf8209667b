// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/flv_sound.h"

#include <algorithm>
#include <limits>

namespace drevolk {

namespace {

constexpr std::size_t TagHeaderBytes = 11;
constexpr std::size_t TrailerBytes = 4;
constexpr unsigned char SoundTag = 8;
constexpr unsigned char PictureTag = 9;
constexpr unsigned char ScriptTag = 18;
constexpr std::size_t MaxDoubts = 64;

std::uint32_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

void FlvSoundScanner::see(const unsigned char* data, std::size_t size)
{
    while (size > 0 && kind_ != Kind::Other) {
        if (skipping_ > 0) {
            const auto passed = static_cast<std::size_t>(std::min<std::uint64_t>(skipping_, size));
            skipping_ -= passed;
            advance(passed);
            data += passed;
            size -= passed;
            continue;
        }
        const std::size_t taken = std::min(needed_ - held_.size(), size);
        held_.insert(held_.end(), data, data + taken);
        advance(taken);
        data += taken;
        size -= taken;
        if (held_.size() == needed_)
            take();
    }
}

void FlvSoundScanner::pass(std::uint64_t count)
{
    count = std::min(count, skipping_);
    skipping_ -= count;
    advance(count);
}

void FlvSoundScanner::advance(std::uint64_t count)
{
    position_ += count;
    while (!doubts_.empty() && doubts_.front().end <= position_)
        doubts_.pop_front();
}

std::optional<double> FlvSoundScanner::soundSeconds() const
{
    // The stream ended within a tag of no known type: what follows it is not read.
    if (!doubts_.empty()) {
        const Doubt& first = doubts_.front();
        if (!first.counted)
            return std::nullopt;
        return static_cast<double>(first.length.total()) / 1e6;
    }
    // A last sound tag cut off after its body still counts.
    SoundLength length = length_;
    bool counted = counted_;
    if (pending_ && step_ == Step::Trailer && skipping_ == 0) {
        length.add(pending_->startMicroseconds, pending_->durationMicroseconds);
        counted = true;
    }
    if (!counted)
        return std::nullopt;
    return static_cast<double>(length.total()) / 1e6;
}

void FlvSoundScanner::expect(Step step, std::size_t bytes, std::uint64_t skipFirst)
{
    step_ = step;
    needed_ = bytes;
    skipping_ = skipFirst;
    held_.clear();
}

void FlvSoundScanner::take()
{
    switch (step_) {
    case Step::FileHeader: {
        if (held_[0] != 'F' || held_[1] != 'L' || held_[2] != 'V') {
            kind_ = Kind::Other;
            skipping_ = std::numeric_limits<std::uint64_t>::max();
            return;
        }
        kind_ = Kind::Flv;
        // The header may say it is longer than its nine bytes; the first trailer follows.
        const std::uint32_t headerSize = bigEndian(&held_[5], 4);
        expect(Step::TagHeader, TagHeaderBytes,
               (headerSize > needed_ ? headerSize - needed_ : 0) + TrailerBytes);
        return;
    }
    case Step::TagHeader:
        takeTagHeader();
        return;
    case Step::SoundStart:
        takeSoundStart();
        return;
    case Step::Trailer: {
        // Some muxers write the size less the header, or less one byte.
        const std::uint32_t trailer = bigEndian(held_.data(), 4);
        const bool fits = trailer == tagSize_ + TagHeaderBytes ||
                          trailer == tagSize_ + TagHeaderBytes - 1 ||
                          (trailer == tagSize_ && trailer != 0);
        if (pending_ && fits) {
            length_.add(pending_->startMicroseconds, pending_->durationMicroseconds);
            counted_ = true;
        }
        searching_ = !fits;
        pending_.reset();
        expect(Step::TagHeader, TagHeaderBytes);
        return;
    }
    }
}

void FlvSoundScanner::takeTagHeader()
{
    tagSize_ = bigEndian(&held_[1], 3);
    if (searching_) {
        // Only a header whose every field is as a muxer writes it ends the search.
        const unsigned char type = held_[0];
        if ((type != SoundTag && type != PictureTag && type != ScriptTag) ||
            bigEndian(&held_[8], 3) != 0) {
            held_.erase(held_.begin());
            return;
        }
        searching_ = false;
    }
    const unsigned char type = held_[0] & 0x1f;
    if (type != SoundTag && type != PictureTag && type != ScriptTag) {
        const std::uint64_t end = position_ + tagSize_ + TrailerBytes;
        if (doubts_.empty() || end > doubts_.back().end) {
            // Damage beyond what is followed exactly: the last doubt waits longer with its
            // sound, which may then be measured shorter than ffmpeg makes it, never longer, and
            // what is held stays small whatever the stream.
            if (doubts_.size() == MaxDoubts)
                doubts_.back().end = end;
            else
                doubts_.push_back({end, length_, counted_});
        }
        searching_ = true;
        held_.erase(held_.begin());
        return;
    }
    const std::uint32_t stamp = bigEndian(&held_[4], 3) | (std::uint32_t{held_[7]} << 24);
    if (type == SoundTag && tagSize_ > 0) {
        pending_ = Packet{std::int64_t{stamp} * 1000, 0};
        expect(Step::SoundStart, std::min<std::size_t>(tagSize_, FlvPacketLength::StartBytes));
        return;
    }
    expect(Step::Trailer, TrailerBytes, tagSize_);
}

void FlvSoundScanner::takeSoundStart()
{
    const auto length = packetLength_.microseconds(held_.data(), tagSize_);
    if (length)
        pending_->durationMicroseconds = *length;
    else
        pending_.reset();
    expect(Step::Trailer, TrailerBytes, tagSize_ - held_.size());
}

} // namespace drevolk
