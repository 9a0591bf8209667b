// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/sound_files.h"

#include <QProcess>
#include <QStringList>
#include <fstream>
#include <iterator>

namespace drevolk::test {

// Returns -1 when the tool cannot start, does not finish within 120 s, or crashes. Otherwise it
// returns the tool's exit code.
int runTool(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList words;
    for (const std::string& argument : arguments)
        words << QString::fromStdString(argument);
    QProcess tool;
    tool.start(QString::fromStdString(program), words);
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads every byte; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

bool makeFlvClip(const std::string& path, int seconds, int rate, int channels,
                 const std::string& codec)
{
    const std::string length = std::to_string(seconds);
    // Two generated inputs: a 440 Hz sine tone and a blue 160x120 picture at 25 frames per second,
    // both `seconds` long. The video is coded as flv1 and the sound with `codec`, and -y
    // overwrites an earlier clip.
    return runTool("ffmpeg", {"-nostdin",
                              "-v",
                              "error",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=440:duration=" + length,
                              "-f",
                              "lavfi",
                              "-i",
                              "color=c=blue:size=160x120:rate=25:duration=" + length,
                              "-c:v",
                              "flv1",
                              "-c:a",
                              codec,
                              "-ar",
                              std::to_string(rate),
                              "-ac",
                              std::to_string(channels),
                              "-y",
                              path}) == 0;
}

bool SoundFiles::makeSource(int seconds)
{
    // The source is always mono at 22050 Hz, using the default sound codec.
    return makeFlvClip(source(), seconds, 22050, 1);
}

bool SoundFiles::make(int seconds)
{
    // Every MP3 below is made from the FLV, so it must exist first.
    if (!makeSource(seconds))
        return false;
    // Common words: no video, MP3 at 160k. Each file's own options go after these and before its
    // path.
    const auto mp3 = [&](const std::string& path, std::vector<std::string> options) {
        std::vector<std::string> arguments{"-nostdin", "-v", "error", "-i",   source(),
                                           "-vn",      "-f", "mp3",   "-b:a", "160k"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(path);
        return runTool("ffmpeg", arguments) == 0;
    };
    // A concat list naming the two parts. The paths are quoted and absolute, which is why "-safe
    // 0" is passed below.
    const std::string list = folder_.file("parts.txt");
    std::ofstream(list) << "file '" << folder_.file("first.mp3") << "'\nfile '"
                        << folder_.file("rest.mp3") << "'\n";
    // Joined with "-c copy", without re-encoding, so startAt22050Hz plays its first second at
    // 22050 Hz and the rest at 44100 Hz. The && chain stops at the first failure. For half(), 3
    // seconds gives "-t 1.500000".
    return mp3(folder_.file("first.mp3"), {"-ar", "22050", "-ac", "2", "-t", "1"}) &&
           mp3(folder_.file("rest.mp3"), {"-ar", "44100", "-ac", "2", "-ss", "1"}) &&
           runTool("ffmpeg", {"-nostdin", "-v", "error", "-f", "concat", "-safe", "0", "-i", list,
                              "-c", "copy", "-f", "mp3", startAt22050Hz()}) == 0 &&
           mp3(whole(), {"-ar", "44100", "-ac", "2"}) &&
           mp3(roomy(), {"-ar", "44100", "-ac", "2", "-metadata_header_padding", "16384"}) &&
           mp3(half(), {"-ar", "44100", "-ac", "2", "-t", std::to_string(seconds / 2.0)}) &&
           mp3(mono(), {"-ar", "44100", "-ac", "1"}) &&
           mp3(at22050Hz(), {"-ar", "22050", "-ac", "2"});
}

} // namespace drevolk::test
