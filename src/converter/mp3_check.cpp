// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/mp3_check.h"

#include "converter/mp3_frames.h"
#include "converter/sound_verdict.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace drevolk {

namespace {

// Enough to see that the start and the end decode; the first two lack the frames their bit
// reservoir reaches back to.
constexpr std::size_t EndFrames = 8;
// decodeFrames still counts and decodes these first frames, but judges only the frames after them.
constexpr std::size_t UncheckedFrames = 2;
// The size of one read. readFrom and checkMp3Start hold a piece of this size on the stack;
// measureMadeMp3 holds it in a vector.
constexpr int ReadBytes = 64 * 1024;

// An asked value that is not set accepts any rate or channel count.
bool asAsked(const AskedSound& asked, long sampleRate, int channels)
{
    return (!asked.sampleRate || sampleRate == *asked.sampleRate) &&
           (!asked.channels || channels == *asked.channels);
}

std::string notAsAsked(const AskedSound& asked)
{
    return "the output does not decode as " + describe(asked);
}

// Decodes the frames of `bytes` from the first on, at most `count`: nothing when all but the
// first two decode as asked, else why not.
std::optional<std::string> decodeFrames(const std::vector<unsigned char>& bytes, std::size_t count,
                                        const AskedSound& asked, std::size_t& decoded)
{
    // A fresh reader for each call, so `bytes` must begin at or before a frame start. The frames
    // it cannot reach back before are why the first ones go unjudged.
    Mp3Frames frames;
    frames.feed(bytes.data(), bytes.size());
    decoded = 0;
    while (decoded < count) {
        const auto frame = frames.next();
        // Running out of whole frames is no failure here; the caller judges the count left in
        // `decoded`.
        if (!frame)
            break;
        ++decoded;
        // The unjudged frames are decoded too, so that the frames after them can find the earlier
        // bytes they reach back to.
        const auto sound = frames.decode();
        if (decoded > UncheckedFrames &&
            (!sound || !asAsked(asked, sound->sampleRate, sound->channels)))
            return notAsAsked(asked);
    }
    return std::nullopt;
}

// Reads from `position` to the end with pread, so the descriptor's own offset is left where it
// was. It retries on EINTR and stops at the end or on another error, returning what it has read so
// far.
std::vector<unsigned char> readFrom(int fd, std::int64_t position)
{
    std::vector<unsigned char> bytes;
    unsigned char piece[ReadBytes];
    for (;;) {
        const ssize_t count = ::pread(fd, piece, sizeof piece, position);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return bytes;
        bytes.insert(bytes.end(), piece, piece + count);
        position += count;
    }
}

} // namespace

MadeMp3 measureMadeMp3(GrowingFile& made, int fd, const AskedSound& asked)
{
    Mp3Frames frames;
    if (!frames.usable())
        return {0, 0, "the output cannot be read: the MP3 reader cannot be set up"};
    // A window over the start positions of the last EndFrames sound frames; only these are decoded
    // again at the end.
    std::deque<std::int64_t> lastPositions;
    std::int64_t samples = 0;
    long sampleRate = 0;
    MadeMp3 measured;
    std::vector<unsigned char> piece(ReadBytes);
    for (;;) {
        const int count = made.read(piece.data(), ReadBytes);
        if (count < 0)
            return {0, 0, "the output cannot be read: " + std::string(std::strerror(errno))};
        if (count == 0)
            break;
        frames.feed(piece.data(), static_cast<std::size_t>(count));
        while (const auto frame = frames.next()) {
            // A Xing or Info frame is left out only while no sound frame has been counted yet.
            if (frame->header && measured.frames == 0)
                continue;
            ++measured.frames;
            samples += frame->samples;
            sampleRate = frame->sampleRate;
            lastPositions.push_back(frame->position);
            if (lastPositions.size() > EndFrames)
                lastPositions.pop_front();
        }
        // Stops the walk as soon as the stream breaks, instead of reading on to the end.
        if (!frames.usable())
            return {0, 0, "the output cannot be read to its end"};
    }
    // Also keeps the division below from running with a zero rate.
    if (measured.frames == 0)
        return {0, 0, "the output cannot be read: it holds no MP3 frame"};
    // The rate is the last frame's. For example, 100 frames of 1152 samples at 44100 Hz give
    // 115200 / 44100 ≈ 2.612 s.
    measured.seconds = static_cast<double>(samples) / static_cast<double>(sampleRate);
    std::size_t decoded = 0;
    // Reads through `fd` from the oldest frame in the window to the end. With 8 frames in the
    // window, the first 2 go unjudged and the last 6 must decode as asked.
    if (auto why =
            decodeFrames(readFrom(fd, lastPositions.front()), lastPositions.size(), asked, decoded))
        return {0, 0, why};
    return measured;
}

Mp3Start checkMp3Start(const std::string& path, const AskedSound& asked)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {"the output cannot be read: " + std::string(std::strerror(errno)), std::nullopt};
    Mp3Frames frames;
    Mp3Start start;
    std::vector<unsigned char> bytes;
    unsigned char piece[ReadBytes];
    // Counts every frame found, the heading one included. Reading stops after EndFrames + 1
    // frames, at the file's end, or on a read error.
    std::size_t seen = 0;
    std::int64_t position = 0;
    // The tag before the frames may be long: reading goes on until the first frames are found.
    while (seen <= EndFrames) {
        const ssize_t count = ::pread(fd, piece, sizeof piece, position);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        position += count;
        bytes.insert(bytes.end(), piece, piece + count);
        frames.feed(piece, static_cast<std::size_t>(count));
        while (seen <= EndFrames) {
            const auto frame = frames.next();
            if (!frame)
                break;
            // Only the very first frame, when it is a Xing or Info frame, gives the promised
            // count.
            if (seen++ == 0 && frame->header)
                start.promisedFrames = frame->promisedFrames;
        }
        if (!frames.usable())
            break;
    }
    ::close(fd);
    std::size_t decoded = 0;
    start.problem = decodeFrames(bytes, EndFrames, asked, decoded);
    // When three or more frames are not found, no frame was judged at all. A file of 2 frames
    // gives decoded = 2, and it is refused.
    if (!start.problem && decoded <= UncheckedFrames)
        start.problem = "the output holds no " + describe(asked);
    return start;
}

} // namespace drevolk
