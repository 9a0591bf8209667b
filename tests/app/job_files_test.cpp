// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_files.h"
#include "support/silent_mp3.h"
#include "support/temp_folder.h"
#include "tag/mp3_tags.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

TEST(JobFileName, IsTheTitleUnlessItLeavesNoVisibleName)
{
    const struct {
        std::string title;
        std::string videoId;
        std::string expected;
    } cases[] = {
        {"Song", "abc123", "Song"},
        {"", "abc123", "abc123"},
        {"..", "abc123", "abc123"},
        {"...Hidden Song", "abc123", "Hidden Song"},
        {"Song.flv. v2.", "abc123", "Song.flv. v2."},
        {"", ".abc", "abc"},
        {"", "", "video"},
        {".", "..", "video"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobFileName(c.title, c.videoId), c.expected) << '"' << c.title << '"';
}

// What a name in the download folder holds before the job is listed.
enum class Holds { OwnMp3, OtherMp3, UntaggedMp3, AnyFile, Folder };

TEST(JobFlvPath, TakesTheFirstNameThatHoldsNothingButThisVideosOwnMp3)
{
    const std::string page = "http://www.youtube.com/watch?v=abc123";
    const std::string fifty = "\xC3\xA5" + std::string(48, 'a');
    const struct {
        const char* what;
        std::string name;
        std::map<std::string, Holds> folder;
        std::string expected;
    } cases[] = {
        {"an empty folder", "Song", {}, "Song.flv"},
        {"the same video again", "Song", {{"Song.mp3", Holds::OwnMp3}}, "Song.flv"},
        {"another video", "Song", {{"Song.mp3", Holds::OtherMp3}}, "Song (2).flv"},
        {"an MP3 that names no source", "Song", {{"Song.mp3", Holds::UntaggedMp3}}, "Song (2).flv"},
        {"a file under the FLV's name", "Song", {{"Song.flv", Holds::AnyFile}}, "Song (2).flv"},
        {"its own MP3 beside a file under the FLV's name",
         "Song",
         {{"Song.mp3", Holds::OwnMp3}, {"Song.flv", Holds::AnyFile}},
         "Song (2).flv"},
        {"a folder under the MP3's name", "Song", {{"Song.mp3", Holds::Folder}}, "Song (2).flv"},
        {"two taken",
         "Song",
         {{"Song.mp3", Holds::OtherMp3}, {"Song (2).mp3", Holds::OtherMp3}},
         "Song (3).flv"},
        {"its own MP3 under the second name",
         "Song",
         {{"Song.mp3", Holds::OtherMp3}, {"Song (2).mp3", Holds::OwnMp3}},
         "Song (2).flv"},
        {"the MP3's name has .mp3 for every .flv",
         "My.flv Clip",
         {{"My.mp3 Clip.mp3", Holds::OtherMp3}},
         "My.flv Clip (2).flv"},
        {"the number goes after a cut title",
         fifty,
         {{fifty + ".mp3", Holds::OtherMp3}},
         fifty + " (2).flv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        for (const auto& [name, holds] : c.folder) {
            const std::string path = folder.file(name);
            if (holds == Holds::Folder) {
                fs::create_directory(path);
                continue;
            }
            std::ofstream(path, std::ios::binary) << (holds == Holds::AnyFile ? "x" : silentMp3());
            if (holds == Holds::OwnMp3 || holds == Holds::OtherMp3) {
                // Another video whose address begins as this one's does.
                const std::string source = holds == Holds::OwnMp3 ? page : page + "9";
                ASSERT_EQ(writeMp3Tags(path, {"Song", source}), std::nullopt);
            }
        }
        EXPECT_EQ(jobFlvPath(folder.path(), c.name, page), folder.file(c.expected));
    }
}

} // namespace
} // namespace drevolk::test
