// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/legacy_options.h"

#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {

namespace {

using Words = std::vector<std::string>;

// One case: the old program's words and what readLegacyConversion must make of them.
struct RewriteRow {
    const char* name;
    // As the old program passed them. Rows with no `output` get "out.mp3" appended before reading.
    Words legacy;
    // What follows ffmpeg's own "-nostdin -hide_banner".
    Words present;
    // Rows that name no output end in "out.mp3".
    std::optional<std::string> output = std::nullopt;
    // Expected true only where the legacy words hold "-y". The "-y" itself never appears in
    // `present`.
    bool overwrite = false;
    // The output's format as named.
    std::string format = "";
};

TEST(LegacyOptions, RewritesWhatTodaysFfmpegReadsDifferently)
{
    // Some rows show rules that are easy to break. The word after "-i" is a path even when it
    // looks like an option. The last word is always the output, so "-ab 160" at the end leaves
    // "-ab" dangling with output "160". A "-f" before "-i" names the input's format, so `format`
    // stays empty.
    const std::vector<RewriteRow> rows{
        {"the worked example",
         {"-i", "/a/My Song.flv", "-y", "-f", "mp3", "-acodec", "mp3", "-ab", "160", "-ar", "44100",
          "-ac", "2", "/a/My Song.mp3"},
         {"-i", "/a/My Song.flv", "-f", "mp3", "-acodec", "mp3", "-b:a", "160k", "-ar", "44100",
          "-ac", "2"},
         "/a/My Song.mp3",
         true,
         "mp3"},
        {"bare kbit/s figures get their unit",
         {"-b", "500", "-bt", "100", "-maxrate", "800", "-ab", "96.5"},
         {"-b:v", "500k", "-bt", "100k", "-maxrate", "800k", "-b:a", "96.5k"}},
        {"the buffer was counted in kilobytes", {"-bufsize", "224"}, {"-bufsize", "224KiB"}},
        {"values with a unit stay as written",
         {"-b", "500k", "-ab", "128000k", "-bufsize", "1835k", "-maxrate", "1M", "-ab", "1.2.3"},
         {"-b:v", "500k", "-b:a", "128000k", "-bufsize", "1835k", "-maxrate", "1M", "-b:a",
          "1.2.3"}},
        {"removed options",
         {"-deinterlace", "-sameq", "-qscale", "3"},
         {"-vf", "yadif", "-q:v", "3"}},
        {"retired encoder names",
         {"-vcodec", "xvid", "-vcodec", "x264", "-acodec", "faac", "-acodec", "libfaac", "-acodec",
          "vorbis", "-vcodec", "flv"},
         {"-vcodec", "libxvid", "-vcodec", "libx264", "-acodec", "aac", "-acodec", "aac", "-acodec",
          "libvorbis", "-vcodec", "flv"}},
        {"options read the same today",
         {"-r", "25", "-s", "320x240", "-vtag", "XVID", "-aspect", "4:3", "-target", "pal-vcd",
          "-g", "12", "-atag", "0x55", "-ar", "22050", "-ac", "1"},
         {"-r", "25", "-s", "320x240", "-vtag", "XVID", "-aspect", "4:3", "-target", "pal-vcd",
          "-g", "12", "-atag", "0x55", "-ar", "22050", "-ac", "1"}},
        {"paths are never taken for options",
         {"-i", "-sameq", "-ab", "160", "-deinterlace", "-y"},
         {"-i", "-sameq", "-b:a", "160k", "-vf", "yadif"},
         "-y"},
        {"an output that looks like an option stays the output",
         {"-i", "in.flv", "-y", "-sameq"},
         {"-i", "in.flv"},
         "-sameq",
         true},
        {"a format named only for the input does not name the output's",
         {"-f", "flv", "-i", "in", "out.mp3"},
         {"-f", "flv", "-i", "in"},
         "out.mp3"},
        {"the last word is the output even where an option wants a value",
         {"-i", "in.flv", "-ab", "160"},
         {"-i", "in.flv", "-ab"},
         "160"},
        {"unknown options are passed on",
         {"-threads", "2", "-map", "0:a", "out.mp3"},
         {"-threads", "2", "-map", "0:a"},
         "out.mp3"},
    };
    // SCOPED_TRACE tags each failure with the row's name, since all rows share one test.
    for (const RewriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every rewritten list starts with these three words, before the row's own.
        Words expected{"ffmpeg", "-nostdin", "-hide_banner"};
        expected.insert(expected.end(), row.present.begin(), row.present.end());
        Words legacy = row.legacy;
        // For example, the "bare kbit/s" row is read as [..., "-ab", "96.5", "out.mp3"] and
        // expects output "out.mp3".
        const std::string output = row.output.value_or("out.mp3");
        if (!row.output)
            legacy.push_back(output);
        // The output, overwrite flag and format come back as separate fields, not as words in the
        // argument list.
        const LegacyConversion read = readLegacyConversion(legacy);
        EXPECT_EQ(read.ffmpegArguments, expected);
        EXPECT_EQ(read.output, output);
        EXPECT_EQ(read.overwrite, row.overwrite);
        EXPECT_EQ(read.format, row.format);
    }
}

} // namespace

} // namespace drevolk::test
