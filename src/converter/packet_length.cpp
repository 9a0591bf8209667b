// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/packet_length.h"

#include <algorithm>
#include <cmath>

namespace drevolk {

namespace {

// FLV sound format numbers, taken from the top four bits of the flags byte. Formats not listed
// here, such as Speex, fall to the default case and give 0.
enum Format : unsigned {
    PcmPlatform = 0,
    Adpcm = 1,
    Mp3 = 2,
    PcmLittleEndian = 3,
    Nellymoser16k = 4,
    Nellymoser8k = 5,
    Nellymoser = 6,
    ALaw = 7,
    MuLaw = 8,
    Aac = 10,
    Mp3At8k = 14,
};

// The AAC packet type, in the byte after the flags, that marks a configuration packet.
constexpr unsigned char AacConfiguration = 0;
constexpr double AacFrameSamples = 1024;
constexpr double NellymoserBlockSamples = 256;
// Each 64 bytes of Nellymoser hold one 256-sample block; a partial block at the end is not
// counted.
constexpr std::uint32_t NellymoserBlockBytes = 64;

double microsecondsOf(double samples, double rate)
{
    // A rate of 0 or less gives a length of 0 instead of a division by zero.
    return rate > 0 ? samples * 1e6 / rate : 0;
}

// The rate the flags give; the codecs that have a rate of their own ignore it.
double flagsRate(unsigned char flags)
{
    static constexpr double Rates[] = {5512.5, 11025, 22050, 44100};
    // Bits 2 and 3 of the flags choose the rate; for example, 0b11 gives 44100 Hz.
    return Rates[(flags >> 2) & 3];
}

int flagsChannels(unsigned char flags)
{
    // Bit 0 of the flags is set for stereo.
    return (flags & 1) != 0 ? 2 : 1;
}

// MPEG audio: a frame's samples by its header, and the frames the packet holds by their nominal
// size (one per packet as ffmpeg muxes it, several in other muxers' packets).
double mpegMicroseconds(const unsigned char* header, std::uint32_t bytes)
{
    const std::uint32_t word =
        (std::uint32_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    const unsigned version = (word >> 19) & 3;
    const unsigned layer = (word >> 17) & 3;
    const unsigned bitrateIndex = (word >> 12) & 15;
    const unsigned rateIndex = (word >> 10) & 3;
    // Checks the 11-bit sync and refuses the reserved version, layer and rate values as well as
    // the bad bit-rate index. Any of these gives 0.
    if ((word >> 21) != 0x7ff || version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;
    static constexpr double Rates[] = {44100, 48000, 32000};
    const bool first = version == 3;
    // MPEG-2 halves the MPEG-1 rates and MPEG-2.5 quarters them; for example, index 0 gives 22050
    // Hz for MPEG-2.
    const double rate = Rates[rateIndex] / (first ? 1 : version == 2 ? 2 : 4);
    // Kilobits per second, by version and layer (layer index 3 is layer I).
    static constexpr int FirstBitrates[3][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}};
    static constexpr int LaterBitrates[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}};
    const int kilobits = first ? FirstBitrates[layer - 1][bitrateIndex]
                               : LaterBitrates[layer == 3 ? 1 : 0][bitrateIndex];
    // Layer index 3 is layer I, with 384 samples. Layer II, and layer III in MPEG-1, have 1152;
    // layer III in MPEG-2 and 2.5 has 576.
    const double samples = layer == 3 ? 384 : (layer == 2 || first) ? 1152 : 576;
    double frames = 1;
    // A free-format frame (index 0) has no nominal size, so it counts as one frame.
    if (kilobits > 0) {
        const double frameBytes = samples / 8 * kilobits * 1000 / rate;
        // For example, MPEG-1 layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 ≈
        // 417.96 bytes. A 418-byte body then rounds to one frame of 1152 samples, about 26122 µs.
        frames = std::max(1.0, std::round(bytes / frameBytes));
    }
    return microsecondsOf(frames * samples, rate);
}

// ADPCM as Flash writes it: a code size, then blocks of 4096 samples each, the last one short.
double adpcmMicroseconds(unsigned char flags, unsigned char first, std::uint32_t bytes)
{
    const int channels = flagsChannels(flags);
    // Takes away the 2-bit code size that opens the packet.
    const std::int64_t bits = std::int64_t{bytes} * 8 - 2;
    // The code size is the top two bits of the first body byte plus 2, giving 2 to 5 bits.
    const int codeBits = (first >> 6) + 2;
    const std::int64_t blockHeaderBits = 22 * channels;
    // Each channel has a 22-bit header (its first sample and an index) and then 4095 codes. With
    // the first sample, this makes 4096 samples per block. For example, mono with 4-bit codes uses
    // 16402 bits per block.
    const std::int64_t blockBits = blockHeaderBits + std::int64_t{codeBits} * channels * 4095;
    const std::int64_t blocks = bits / blockBits;
    const std::int64_t left = bits - blocks * blockBits;
    std::int64_t samples = blocks * 4096;
    if (left >= blockHeaderBits)
        samples += 1 + (left - blockHeaderBits) / (codeBits * channels);
    return microsecondsOf(static_cast<double>(samples), flagsRate(flags));
}

} // namespace

std::optional<std::int64_t> FlvPacketLength::microseconds(const unsigned char* start,
                                                          std::uint32_t size)
{
    const unsigned char flags = start[0];
    // The flags byte is not sound, so it is taken off the size.
    const std::uint32_t body = size - 1;
    // No more than the bytes that `start` holds may be read, so each codec checks `held` before
    // looking past the flags.
    const std::size_t held = std::min<std::size_t>(size, StartBytes);
    double length = 0;
    switch (flags >> 4) {
    case PcmPlatform:
    case PcmLittleEndian: {
        // Bit 1 of the flags marks 16-bit samples. For example, a 4096-byte body of 16-bit stereo
        // at 44100 Hz holds 1024 samples, which gives 23220 µs.
        const unsigned frameBytes = ((flags & 2) != 0 ? 2 : 1) * flagsChannels(flags);
        length = microsecondsOf(body / frameBytes, flagsRate(flags));
        break;
    }
    case ALaw:
    case MuLaw:
        length = microsecondsOf(body / flagsChannels(flags), 8000);
        break;
    case Adpcm:
        if (held > 1)
            length = adpcmMicroseconds(flags, start[1], body);
        break;
    case Mp3:
    case Mp3At8k:
        if (held >= 5)
            length = mpegMicroseconds(start + 1, body);
        break;
    case Nellymoser16k:
    case Nellymoser8k:
    case Nellymoser: {
        const double rate = (flags >> 4) == Nellymoser16k  ? 16000
                            : (flags >> 4) == Nellymoser8k ? 8000
                                                           : flagsRate(flags);
        length = microsecondsOf(body / NellymoserBlockBytes * NellymoserBlockSamples, rate);
        break;
    }
    case Aac:
        // AAC's configuration packet sets the rate for the rest of the stream and is not counted
        // as sound.
        if (held > 1 && start[1] == AacConfiguration) {
            // The rate's index follows five bits of object type; 15 gives it in 24 bits.
            if (held >= 4) {
                static constexpr double Rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                   22050, 16000, 12000, 11025, 8000,  7350};
                // Takes the low three bits of the third byte and the top bit of the fourth.
                const unsigned index = ((start[2] & 7) << 1) | (start[3] >> 7);
                if (index < 13)
                    aacRate_ = Rates[index];
                else if (index == 15 && held >= 7)
                    aacRate_ = static_cast<double>(((start[3] & 0x7f) << 17) | (start[4] << 9) |
                                                   (start[5] << 1) | (start[6] >> 7));
            }
            return std::nullopt;
        }
        // Every AAC frame lasts 1024 samples. Before any configuration packet has come, the flags'
        // rate is used; for example, 44100 Hz gives 23220 µs.
        length = microsecondsOf(AacFrameSamples, aacRate_.value_or(flagsRate(flags)));
        break;
    default:
        break;
    }
    // Rounded to the nearest whole microsecond.
    return static_cast<std::int64_t>(std::llround(length));
}

} // namespace drevolk
