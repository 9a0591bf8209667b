// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace drevolk {

// What the made output's sound must be; an unset field is not checked.
struct AskedSound {
    std::optional<int> sampleRate;
    std::optional<int> channels;
};

// What to follow: the source, as a whole file or as it arrives, and the output ffmpeg writes.
struct FollowRequest {
    // The source's path, when it is whole already.
    std::string sourcePath;
    // Else a descriptor of its file as it arrives, read at offsets and not closed: whole once
    // ffmpeg has read all of it, which is when the verdict is asked for.
    int sourceFd = -1;
    // The output, read as it grows; not closed.
    int outputFd = -1;
    // The same output, to be opened again once it is whole.
    std::string outputPath;
    AskedSound asked;
    // The whole source's sound, in seconds, when it was measured already.
    std::optional<double> sourceSeconds;
};

// Checks ffmpeg's output while ffmpeg writes it, so little is left to read when it ends: the output
// decodes, its sound has the asked rate and channels, it holds what its own header promises (so a
// write that failed at its end is seen), and it lasts as long as the source's sound (within 1 % or
// half a second). Every sound packet of both is counted, so a short file is seen even when its
// header promises more; only the first and last packets of the output are decoded, which keeps the
// check cheap beside the conversion. Destroyed before a verdict, it stops reading at once.
class SoundFollower {
public:
    virtual ~SoundFollower() = default;
    // Once the output is whole and nothing more will touch it: reads what is left of both, reads
    // the output's start again as it is now, and says whether they hold. Nothing when they do,
    // else why not.
    virtual std::optional<std::string> verdict() = 0;
};

// The entry the checking module exports, under the name FollowSoundSymbol, for an output other
// than MP3: libav takes long to load, so the converter loads it only when it must, once ffmpeg
// runs.
using FollowSound = SoundFollower* (*)(const FollowRequest& request);
inline constexpr const char* FollowSoundSymbol = "drevolk_follow_sound";

class SourceInput;

// A source of another kind than FLV, whose sound only libav reads: the file at `path`, or else
// what `input` gives after `start`, the bytes already taken from it.
struct SourceRequest {
    std::string path;
    SourceInput* input = nullptr;
    std::string start;
};

// The length of a source's sound, or why it has none.
struct SourceMeasure {
    double seconds = 0;
    std::optional<std::string> problem;
};

// The checking module's other entry, under the name MeasureSourceSymbol: reads the sound of a
// source of another kind until its end or until `stopped`.
using MeasureSource = SourceMeasure (*)(const SourceRequest& request,
                                        const std::atomic<bool>& stopped);
inline constexpr const char* MeasureSourceSymbol = "drevolk_measure_source";

} // namespace drevolk
