// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/color_hex.h"
#include "app/job_list.h"
#include "app/progress_text.h"

#include <gtest/gtest.h>
#include <limits>

namespace drevolk::test {
namespace {

TEST(ColorHex, SpellsColourNumbersInHex)
{
    // 0xF31F19 is 15933209; -1 is spelled as its 32 bits.
    EXPECT_EQ(Long2Hex(15933209), "&HF31F19");
    EXPECT_EQ(Long2Hex(0), "&H0");
    EXPECT_EQ(Long2Hex(255), "&HFF");
    EXPECT_EQ(Long2Hex(-1), "&HFFFFFFFF");
    // Red takes the lowest byte: (25, 31, 243) gives 19, 1F, F3 read from the right, as &HF31F19.
    EXPECT_EQ(RGB2Hex(0, 0, 255), "&HFF0000");
    EXPECT_EQ(RGB2Hex(25, 31, 243), "&HF31F19");
    EXPECT_EQ(hexToLong("&HF31F19"), 15933209);
    EXPECT_EQ(hexToLong("&HFFFFFFFF"), -1);
}

TEST(ColorHex, ChannelOutsideAByteOverflows)
{
    // A channel outside 0 to 255, a missing &H prefix or digits that are not hex give no result.
    EXPECT_FALSE(RGB2Hex(256, 0, 0));
    EXPECT_FALSE(RGB2Hex(0, -1, 0));
    EXPECT_FALSE(hexToLong("F31F19"));
    EXPECT_FALSE(hexToLong("&HXYZ"));
}

TEST(ProgressText, RowShowsWhatIsLeftAndTheShareDone)
{
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t cur, max;
        const char* expected;
    };
    // Shown is what is left, max minus cur: 524288 left of 2097152 is 512.0 KB and 75.0% done.
    // Below 1048576 bytes it is KB with one decimal, from there MB with two, so 1048575 shows
    // 1024.0 KB.
    const Case cases[] = {
        {2097152 - 524288, 2097152, "512.0 KB (75.0%)"},
        {4194304 - 3407872, 4194304, "3.25 MB (18.8%)"},
        {2000000 - 1048575, 2000000, "1024.0 KB (47.6%)"},
        {2000000 - 1048576, 2000000, "1.00 MB (47.6%)"},
        {1000, 1000, "0.0 KB (100.0%)"},
        {0, 3000000000LL, "2861.02 MB (0.0%)"},
        // More than announced, or a count below zero, is shown as the nearer end.
        {1100, 1000, "0.0 KB (100.0%)"},
        {Largest, 1000, "0.0 KB (100.0%)"},
        {-5, 2048, "2.0 KB (0.0%)"},
        {std::numeric_limits<std::int64_t>::min(), 2048, "2.0 KB (0.0%)"},
        {0, Largest, "8796093022208.00 MB (0.0%)"},
        {Largest, Largest, "0.0 KB (100.0%)"},
    };
    // The C locale writes a dot as the decimal separator.
    for (const auto& c : cases)
        EXPECT_EQ(rowProgressText(c.cur, c.max, QLocale::c()), c.expected)
            << c.cur << " of " << c.max;
    // A length of zero or less gives no text.
    EXPECT_FALSE(rowProgressText(10, 0, QLocale::c()));
    EXPECT_FALSE(rowProgressText(10, -1, QLocale::c())) << "no length announced";
}

TEST(ProgressText, RowTakesTheLocalesDecimalSeparator)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(rowProgressText(2097152 - 524288, 2097152, german), "512,0 KB (75,0%)");
    EXPECT_EQ(rowProgressText(4194304 - 3407872, 4194304, german), "3,25 MB (18,8%)");
}

TEST(ProgressText, BarRoundsHalvesToEven)
{
    // 12.5 and 37.5 go to the even neighbour, 12 and 38; values past either end are held at 0 or
    // 100.
    EXPECT_EQ(barProgressText(125, 1000), "12 %");
    EXPECT_EQ(barProgressText(375, 1000), "38 %");
    EXPECT_EQ(barProgressText(370, 1000), "37 %");
    EXPECT_EQ(barProgressText(1000, 1000), "100 %");
    EXPECT_EQ(barProgressText(1100, 1000), "100 %");
    EXPECT_EQ(barProgressText(std::numeric_limits<std::int64_t>::max(), 1), "100 %");
    EXPECT_EQ(barProgressText(-7, 1000), "0 %");
    EXPECT_FALSE(barProgressText(5, 0));
    EXPECT_FALSE(barProgressText(5, -1));
}

TEST(JobList, KeysAreUniqueAndTheFirstRowIsSelected)
{
    JobList list;
    // Rows count from 1; 0 means no row is selected, which is all an empty list can show.
    EXPECT_EQ(list.SelectedIndex(), 0);
    ASSERT_NE(list.Add("get_video.php?video_id=a", "A"), nullptr);
    list.Item(1).flvPath = "/x/A.flv";
    // A second row with a key already in the list is refused with null.
    EXPECT_EQ(list.Add("get_video.php?video_id=a", "again"), nullptr);
    ASSERT_NE(list.Add("get_video.php?video_id=b", "B"), nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.SelectedIndex(), 1);
    EXPECT_EQ(list.IndexOfFlv("/x/A.flv"), 1);
    // An FLV path no row holds gives 0.
    EXPECT_EQ(list.IndexOfFlv("/x/B.flv"), 0);
    list.Remove(1);
    EXPECT_EQ(list.Item(1).Text, "B");
    // A row that does not exist is ignored.
    list.Remove(7);
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
} // namespace drevolk::test
