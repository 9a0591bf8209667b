// SPDX-License-Identifier: GPL-3.0-or-later
// The check of an MP3 made from an FLV, on real files made by ffmpeg and on copies damaged where
// a failed or cut write damages them.
#include "convert/sound_files.h"
#include "converter/flv_mp3_check.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {

namespace {

// The length of every sound the suite makes; Asked matches the 44100 Hz, 2 channels named in the
// reasons below.
constexpr int Seconds = 3;
const AskedSound Asked{44100, 2};

// The source measure of another kind of file, as the checking module would give it.
SourceMeasure otherMeasure;
// The string is ignored; the returned measure reads otherMeasure when it is called, not when it is
// made, so a test changes the module's word by assigning to otherMeasure.
MeasureSource measureOther(std::string&)
{
    return [](const SourceRequest&, const std::atomic<bool>&) { return otherMeasure; };
}

std::optional<std::string> verdictOn(const std::string& source, const std::string& made)
{
    // Nothing means the output passes; otherwise the text says why it fails.
    return checkMp3FromFlv(source, made, Asked, &measureOther);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // Truncates, so a short row written after a long one leaves none of the long one's bytes
    // behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FlvMp3Check : public ::testing::Test {
protected:
    // ffmpeg runs once for the whole suite; made_ records whether it worked, and SetUp skips each
    // test when it did not.
    static void SetUpTestSuite()
    {
        sounds_ = new SoundFiles;
        made_ = sounds_->make(Seconds);
    }
    static void TearDownTestSuite()
    {
        delete sounds_;
        sounds_ = nullptr;
    }
    void SetUp() override
    {
        if (!made_)
            GTEST_SKIP() << "ffmpeg is needed";
    }

    static SoundFiles* sounds_;
    static bool made_;
    TempFolder folder;
};

SoundFiles* FlvMp3Check::sounds_ = nullptr;
bool FlvMp3Check::made_ = false;

TEST_F(FlvMp3Check, PassesAWholeOutputAndSaysWhatIsWrongWithAnyOther)
{
    const std::string whole = contentOf(sounds_->whole());
    // The damaged copies are made at offsets from the "Info" header of the whole output, so that
    // header must be present.
    const std::size_t info = whole.find("Info");
    ASSERT_NE(info, std::string::npos);
    struct Row {
        const char* name;
        std::function<std::string()> made;
        // Empty: it holds.
        const char* reason;
    };
    // Each reason is matched as a prefix of the verdict; an empty reason means the output must
    // pass.
    const Row rows[] = {
        {"as asked", [&] { return whole; }, ""},
        {"shorter than its source", [] { return contentOf(sounds_->half()); },
         "the output lasts 1.5"},
        {"one channel", [] { return contentOf(sounds_->mono()); },
         "the output does not decode as 44100 Hz, 2 channels"},
        {"another rate", [] { return contentOf(sounds_->at22050Hz()); },
         "the output does not decode as 44100 Hz, 2 channels"},
        {"its start at another rate", [] { return contentOf(sounds_->startAt22050Hz()); },
         "the output does not decode as 44100 Hz, 2 channels"},
        {"cut before its end", [&] { return whole.substr(0, whole.size() - 5000); },
         "the output was not written to its end: it holds"},
        {"its header without its count of frames",
         [&] {
             std::string made = whole;
             // Zeroing the four bytes after "Info" leaves a header that gives no length, so the
             // check can no longer tell a cut file from a whole one.
             made.replace(info + 4, 4, std::string(4, '\0'));
             return made;
         },
         "the output was not written to its end: its header says no length"},
        {"its first frames overwritten",
         [&] {
             std::string made = whole;
             // Overwrites 3000 bytes of frames after the header, so decoding fails partway through
             // rather than at the start.
             made.replace(info + 600, 3000, std::string(3000, '\0'));
             return made;
         },
         "the output cannot be read to its end"},
        {"no MP3 at all", [] { return std::string(4096, 'x'); }, "the output cannot be read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(folder.file("made.mp3"), row.made());
        const auto verdict = verdictOn(sounds_->source(), folder.file("made.mp3"));
        if (*row.reason == '\0') {
            EXPECT_FALSE(verdict) << *verdict;
        }
        else {
            ASSERT_TRUE(verdict);
            // rfind at position 0 returns 0 only when the verdict starts with the reason, so "the
            // output lasts 1.5" matches whatever details follow it.
            EXPECT_EQ(verdict->rfind(row.reason, 0), 0u) << *verdict;
        }
    }
}

// A source that is no FLV is measured by the checking module, whose word stands.
TEST_F(FlvMp3Check, MeasuresASourceOfAnotherKindThroughTheModule)
{
    // The module measures the source at 3 s with no problem, matching the whole output, so it
    // passes; then the module's problem must come back word for word as the verdict.
    otherMeasure = {Seconds, std::nullopt};
    EXPECT_FALSE(verdictOn(sounds_->whole(), sounds_->whole()));
    otherMeasure = {0, "the source cannot be read: no sound"};
    EXPECT_EQ(verdictOn(sounds_->whole(), sounds_->whole()), otherMeasure.problem);
}

} // namespace

} // namespace drevolk::test
