// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/flv_tags.h"

namespace drevolk::test {

namespace {

// The 9-byte FLV header followed by the 4-byte first previous-tag-size.
constexpr std::size_t OpeningBytes = 9 + 4;
// Type (1), body size (3), stamp (3), stamp's high byte (1) and stream id (3).
constexpr std::size_t TagHeaderBytes = 11;

// Reads `count` bytes as a big-endian number: 0x00 0x01 0x2c with count 3 gives 300.
std::uint32_t bigEndian(const std::string& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

void appendBigEndian(std::string& to, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        to += static_cast<char>(value >> (8 * i) & 0xff);
}

} // namespace

Flv readFlv(const std::string& bytes)
{
    Flv flv;
    flv.opening = bytes.substr(0, OpeningBytes);
    std::size_t at = OpeningBytes;
    // Stops once fewer than a tag header's bytes remain; a body cut short is kept as far as it
    // goes, and each step jumps the 4-byte trailer unread, so trailers and stray bytes are not
    // recovered.
    while (at + TagHeaderBytes <= bytes.size()) {
        FlvTag tag;
        tag.type = static_cast<std::uint8_t>(bytes[at]);
        const std::uint32_t size = bigEndian(bytes, at + 1, 3);
        // The three stamp bytes give the low 24 bits and the byte after them the top 8: 0x00 0x00
        // 0x10 then 0x01 gives 0x01000010.
        tag.stamp = bigEndian(bytes, at + 4, 3) |
                    static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 7])) << 24;
        tag.body = bytes.substr(at + TagHeaderBytes, size);
        flv.tags.push_back(tag);
        at += TagHeaderBytes + size + 4;
    }
    return flv;
}

std::string writeFlv(const Flv& flv)
{
    std::string bytes = flv.opening;
    for (const FlvTag& tag : flv.tags) {
        bytes += tag.strayBefore;
        bytes += static_cast<char>(tag.type);
        appendBigEndian(bytes, static_cast<std::uint32_t>(tag.body.size()), 3);
        appendBigEndian(bytes, tag.stamp & 0xffffff, 3);
        bytes += static_cast<char>(tag.stamp >> 24);
        // Stream id, always written as zero.
        appendBigEndian(bytes, 0, 3);
        bytes += tag.body;
        // By default the trailer is the header plus the body: a 101-byte body gives 112.
        appendBigEndian(
            bytes,
            tag.trailer.value_or(static_cast<std::uint32_t>(TagHeaderBytes + tag.body.size())), 4);
    }
    return bytes;
}

} // namespace drevolk::test
