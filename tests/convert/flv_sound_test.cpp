// SPDX-License-Identifier: GPL-3.0-or-later
// The sound an FLV's tags hold, read piece by piece with what need not be seen passed over.
#include "convert/flv_scanning.h"
#include "convert/flv_tags.h"
#include "converter/flv_sound.h"

#include <algorithm>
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
     SoundTags* StepMs / 1000.0},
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

TEST(FlvSoundScanner, TellsAnotherKindOfFileByItsFirstBytes)
{
    EXPECT_EQ(scan("FLV", 4096, true).kind(), FlvSoundScanner::Kind::Unknown);
    const FlvSoundScanner other = scan(std::string(4096, '\0'), 4096, true);
    EXPECT_EQ(other.kind(), FlvSoundScanner::Kind::Other);
    EXPECT_FALSE(other.soundSeconds());
}

} // namespace

} // namespace drevolk::test
