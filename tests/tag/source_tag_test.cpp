// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/silent_mp3.h"
#include "support/temp_folder.h"
#include "tag/mp3_tags.h"
#include "tag/source_tag.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <sys/stat.h>

namespace drevolk::test {
namespace {

void write(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates the file, writes the bytes unchanged in binary mode, and
    // closes at the end of the statement, so the file is complete before the case reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SourceTag, IsTheAddressTheTagWriterLeftAndNothingForAnyOtherFile)
{
    // The query string and the byte above 0x7F check that the address comes back byte for byte.
    const std::string page = "http://www.youtube.com/watch?v=abc123&feature=\xE9";
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::optional<std::string> expected;
    } cases[] = {
        {"a made MP3 with its tags",
         [&](const std::string& path) {
             write(path, silentMp3());
             // An ASSERT inside a lambda returns only from the lambda, so a failed setup still
             // reaches the read and is reported there.
             ASSERT_EQ(writeMp3Tags(path, {"Song", page}), std::nullopt);
         },
         page},
        {"an MP3 without a tag", [](const std::string& path) { write(path, silentMp3()); },
         std::nullopt},
        {"an MP3 whose tag has a title only",
         [](const std::string& path) {
             write(path, silentMp3());
             TagLib::MPEG::File file(path.c_str(), false);
             // Passing true creates an ID3v2 tag when the file has none; saving only that tag type
             // leaves the address frame absent.
             file.ID3v2Tag(true)->setTitle("Song");
             ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v2));
         },
         std::nullopt},
        {"a video", [](const std::string& path) { write(path, "FLV\x01\x05" + silentMp3()); },
         std::nullopt},
        {"a broken tag", [](const std::string& path) { write(path, "ID3\x04\xFF\xFF garbage"); },
         std::nullopt},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         std::nullopt},
        {"nothing", [](const std::string&) {}, std::nullopt},
        // Reading either would wait for a writer, for good.
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         std::nullopt},
        {"a link to a pipe",
         [](const std::string& path) {
             // The pipe sits beside the link inside the same temporary folder, so cleanup removes
             // both.
             ASSERT_EQ(::mkfifo((path + ".pipe").c_str(), 0644), 0);
             std::filesystem::create_symlink(path + ".pipe", path);
         },
         std::nullopt},
        {"a link to a made MP3",
         [&](const std::string& path) {
             write(path + ".own", silentMp3());
             ASSERT_EQ(writeMp3Tags(path + ".own", {"Song", page}), std::nullopt);
             // A link to a tagged MP3 also expects nothing, so links are not followed even when
             // the target is readable.
             std::filesystem::create_symlink(path + ".own", path);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh folder, so reusing the same file name cannot leak state between
        // cases.
        TempFolder folder;
        const std::string path = folder.file("Song.mp3");
        c.make(path);
        EXPECT_EQ(readSourceTag(path), c.expected);
    }
}

} // namespace
} // namespace drevolk::test
