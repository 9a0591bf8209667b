// SPDX-License-Identifier: GPL-3.0-or-later
// The sound an FLV's tags hold, read piece by piece with what need not be seen passed over.
#include "convert/flv_scanning.h"
#include "convert/flv_tags.h"
#include "converter/flv_sound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {

namespace {

constexpr std::uint32_t StepMs = 26;
constexpr int SoundTags = 100;
// MP3, 44 kHz, 16 bits, stereo.
constexpr char Mp3Flags = '\x2f';

// A sound tag every 26 ms, each after a picture tag larger than a reading's look-ahead.
Flv regularFlv()
{
    Flv flv;
    flv.opening = std::string("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    for (int i = 0; i < SoundTags; ++i) {
        const std::uint32_t stamp = static_cast<std::uint32_t>(i) * StepMs;
        flv.tags.push_back({FlvTag::Picture, stamp, std::string(6000, '\x17'), {}, {}});
        flv.tags.push_back({FlvTag::Sound, stamp, Mp3Flags + std::string(100, '\xff'), {}, {}});
    }
    return flv;
}

FlvTag& soundTag(Flv& flv, int index)
{
    return flv.tags[static_cast<std::size_t>(2 * index + 1)];
}

FlvSoundScanner scan(const std::string& bytes, std::size_t piece, bool passing)
{
    return scanInPieces(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), piece,
                        passing);
}

struct Row {
    const char* name;
    std::function<void(Flv&)> edit;
    // Nothing: no sound.
    std::optional<double> seconds;
};

// A header of a tag of no known type whose size is `size`, then stray bytes.
std::string strayTag(std::uint32_t size)
{
    std::string bytes = {'\x0b', static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                         static_cast<char>(size)};
    return bytes + std::string(7, '\0') + std::string(289, '\xab');
}

const Row Rows[] = {
    {"every tag whole", [](Flv&) {}, SoundTags* StepMs / 1000.0},
    {"the sound drops out for 20 tags",
     [](Flv& flv) {
         flv.tags.erase(flv.tags.begin() + 2 * 40 + 1, flv.tags.begin() + 2 * 60);
         std::erase_if(flv.tags, [](const FlvTag& tag) { return tag.type == FlvTag::Picture; });
     },
     (SoundTags - 20) * StepMs / 1000.0},
    {"the stamps start again at 0 half way",
     [](Flv& flv) {
         for (FlvTag& tag : flv.tags)
             if (tag.stamp >= 50 * StepMs)
                 tag.stamp -= 50 * StepMs;
     },
     SoundTags* StepMs / 1000.0},
    {"one stamp an hour late", [](Flv& flv) { soundTag(flv, 30).stamp += 3600 * 1000; },
     SoundTags* StepMs / 1000.0},
    {"a sound tag whose trailer does not give its size back",
     [](Flv& flv) { soundTag(flv, 99).trailer = 7; }, (SoundTags - 1) * StepMs / 1000.0},
    {"stray bytes, the stream ending within the size they give",
     [](Flv& flv) { soundTag(flv, 60).strayBefore = strayTag(0xffffff); }, 60 * StepMs / 1000.0},
    {"stray bytes before each of 70 tags, the stream ending within the size the first gives",
     [](Flv& flv) {
         for (int i = 30; i < SoundTags; ++i)
             soundTag(flv, i).strayBefore = strayTag(0xffffff);
     },
     30 * StepMs / 1000.0},
    {"a stray tag that reads as sound after a tag whose trailer does not fit",
     [](Flv& flv) {
         soundTag(flv, 60).trailer = 7;
         // Type 0x28: its low five bits say sound; only a search that wants every field as a
         // muxer writes it passes over it.
         flv.tags[2 * 61].strayBefore =
             std::string("\x28\xff\xff\x00", 4) + std::string(7, '\0') + std::string(100, '\xab');
     },
     SoundTags* StepMs / 1000.0},
    {"stray bytes, the stream reaching past the size they give",
     [](Flv& flv) { soundTag(flv, 60).strayBefore = strayTag(256); }, SoundTags* StepMs / 1000.0},
    {"an AAC configuration is no sound",
     [](Flv& flv) {
         for (int i = 0; i < SoundTags; ++i)
             soundTag(flv, i).body = std::string("\xaf\x01", 2) + std::string(100, '\x21');
         flv.tags.insert(flv.tags.begin(),
                         {FlvTag::Sound, 0, std::string("\xaf\x00\x12\x10", 4), {}, {}});
         for (FlvTag& tag : flv.tags)
             tag.stamp += 5000;
     },
     // Each AAC packet holds 1024 samples, at the configured 44100 Hz.
     SoundTags * 1024 / 44100.0},
    {"one tag of uncompressed sound says its own length",
     [](Flv& flv) {
         // Little-endian PCM, 44 kHz, 16 bits, stereo: one second.
         flv.tags = {{FlvTag::Sound, 0, '\x3f' + std::string(44100 * 4, '\0'), {}, {}}};
     },
     1.0},
    {"no sound tag",
     [](Flv& flv) {
         std::erase_if(flv.tags, [](const FlvTag& tag) { return tag.type == FlvTag::Sound; });
     },
     std::nullopt},
};

TEST(FlvSoundScanner, MeasuresWhatFfmpegConvertsHoweverTheBytesAreHandedOver)
{
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        Flv flv = regularFlv();
        row.edit(flv);
        const std::string bytes = writeFlv(flv);
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
            for (const bool passing : {false, true}) {
                SCOPED_TRACE(std::to_string(piece) +
                             (passing ? " bytes at once, passing" : " bytes at once"));
                const FlvSoundScanner scanner = scan(bytes, piece, passing);
                EXPECT_EQ(scanner.kind(), FlvSoundScanner::Kind::Flv);
                const auto seconds = scanner.soundSeconds();
                ASSERT_EQ(seconds.has_value(), row.seconds.has_value());
                if (seconds) {
                    EXPECT_NEAR(*seconds, *row.seconds, 0.0005);
                }
            }
        }
    }
}

// A sound whose packets say how long they are, by codec: each counts for its own length, so a lost
// packet adds nothing, and the stamps (rounded to milliseconds) take nothing away.
TEST(FlvSoundScanner, CountsEachPacketForItsCodecsLengthSoALostOneAddsNothing)
{
    const struct {
        const char* codec;
        // The sound tag's body, its flags byte first.
        std::string body;
        // Samples per packet, at `rate`.
        double samples;
        double rate;
    } codecs[] = {
        {"MP3, MPEG-1 layer III at 128 kbit/s",
         std::string("\x2f\xff\xfb\x90\x00", 5) + std::string(413, '\x55'), 1152, 44100},
        {"MP3, MPEG-2 layer III at 64 kbit/s, two frames a packet",
         std::string("\x2b\xff\xf3\x80\x00", 5) + std::string(2 * 208 - 4, '\x55'), 2 * 576, 22050},
        {"AAC", std::string("\xaf\x01", 2) + std::string(300, '\x21'), 1024, 44100},
        {"Nellymoser at 8 kHz", '\x52' + std::string(4 * 64, '\x33'), 4 * 256, 8000},
        {"ADPCM, one block of 3-bit codes", std::string("\x1a\x40", 2) + std::string(1538, '\x11'),
         4096, 22050},
        {"G.711 A-law", '\x72' + std::string(800, '\x44'), 800, 8000},
        {"uncompressed", '\x3f' + std::string(4 * 2205, '\0'), 2205, 44100},
    };
    for (const auto& codec : codecs) {
        const double packetSeconds = codec.samples / codec.rate;
        for (const int lostEvery : {0, 10, 4}) {
            SCOPED_TRACE(std::string(codec.codec) + ", every " + std::to_string(lostEvery) +
                         "th packet lost");
            Flv flv;
            flv.opening = std::string("FLV\x01\x04\x00\x00\x00\x09\x00\x00\x00\x00", 13);
            // AAC's configuration, which other codecs' readers pass over as a packet.
            if (codec.body[0] == '\xaf')
                flv.tags.push_back({FlvTag::Sound, 0, std::string("\xaf\x00\x12\x10", 4), {}, {}});
            int kept = 0;
            for (int i = 0; i < SoundTags; ++i) {
                if (lostEvery > 0 && i % lostEvery == lostEvery - 1)
                    continue;
                const auto stamp =
                    static_cast<std::uint32_t>(std::lround(i * packetSeconds * 1000));
                flv.tags.push_back({FlvTag::Sound, stamp, codec.body, {}, {}});
                ++kept;
            }
            const FlvSoundScanner scanner = scan(writeFlv(flv), 4096, true);
            ASSERT_TRUE(scanner.soundSeconds());
            EXPECT_NEAR(*scanner.soundSeconds(), kept * packetSeconds, 0.002);
        }
    }
}

TEST(FlvSoundScanner, TellsAnotherKindOfFileByItsFirstBytes)
{
    EXPECT_EQ(scan("FLV", 4096, true).kind(), FlvSoundScanner::Kind::Unknown);
    const FlvSoundScanner other = scan(std::string(4096, '\0'), 4096, true);
    EXPECT_EQ(other.kind(), FlvSoundScanner::Kind::Other);
    EXPECT_FALSE(other.soundSeconds());
}

} // namespace

} // namespace drevolk::test
