// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/temp_folder.h"

#include <string>
#include <vector>

namespace drevolk::test {

// Runs a tool to its end and returns its status (-1 when it could not run or was killed); a test
// may wait, the program never does.
int runTool(const std::string& program, const std::vector<std::string>& arguments);
std::string contentOf(const std::string& path);

// An FLV at `path` as the site serves them: a tone in MP3 (or the sound `codec` ffmpeg names) at
// `rate` Hz and `channels` beside a picture, `seconds` long. False when ffmpeg is missing or
// failed.
bool makeFlvClip(const std::string& path, int seconds, int rate, int channels,
                 const std::string& codec = "libmp3lame");

// Real sound files made once by ffmpeg for a test program: an FLV as the site served them (a
// tone in mono MP3 at 22050 Hz beside a picture) and MP3s made of it.
class SoundFiles {
public:
    // False when ffmpeg is missing or failed.
    bool make(int seconds);
    // The FLV alone.
    bool makeSource(int seconds);
    // The FLV.
    std::string source() const { return folder_.file("source.flv"); }
    // What the engine asks for: 160 kbit/s, 44100 Hz, 2 channels, all of it.
    std::string whole() const { return folder_.file("whole.mp3"); }
    // The same with 16 KiB of room in its tag.
    std::string roomy() const { return folder_.file("roomy.mp3"); }
    // As asked but for its first half.
    std::string half() const { return folder_.file("half.mp3"); }
    std::string mono() const { return folder_.file("mono.mp3"); }
    std::string at22050Hz() const { return folder_.file("22050.mp3"); }
    // As asked but for its first second, at 22050 Hz: its end, its length and the length its
    // header promises are right.
    std::string startAt22050Hz() const { return folder_.file("start22050.mp3"); }

private:
    TempFolder folder_;
};

} // namespace drevolk::test
