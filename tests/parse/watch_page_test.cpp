// SPDX-License-Identifier: GPL-3.0-or-later
#include "parse/watch_page.h"

#include <gtest/gtest.h>
#include <string>

namespace drevolk::test {
namespace {

using namespace std::string_literals;

// One page fed to an extractor, and the exact string it must give back. It is shared by all three
// parameterized suites below.
struct Case {
    const char* what;
    std::string page;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup. It prints only the case's label, not the
// page, which can be long or hold NUL bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

// Runs each Case of the Titles table below through ExtractTitle.
class ExtractTitleTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExtractTitleTest, CutsCleansAndShortens)
{
    EXPECT_EQ(ExtractTitle(GetParam().page), GetParam().expected);
}

// Sixty characters, five of them blanks, none of them removed by the title cleaning. Only the
// 50-character limit shortens it.
const std::string Sixty = "abcdefghij klmnopqrs tuvwxyzABC DEFGHIJKL MNOPQRSTU VWXYZ01234";

// Worked example: the "YouTube - " prefix goes first. Then "&amp;" and "&quot;" go whole. Then
// ':', '!', '(' and ')' go. That leaves "Rock  Roll Live 2009 HD", with two blanks where "&amp;"
// stood. The later UTF-8 cases put a multi-byte letter across the 50-byte limit. The letter is
// dropped whole, unless the title is not valid UTF-8, when the cut is plain bytes.
INSTANTIATE_TEST_SUITE_P(
    Titles, ExtractTitleTest,
    ::testing::Values(
        Case{"worked example",
             "<html><head><title>YouTube - Rock &amp; Roll: Live! (2009) &quot;HD&quot;</title>",
             "Rock  Roll Live 2009 HD"},
        Case{"other references lose only their punctuation", "<title>Don&#39;t Stop</title>",
             "Don39t Stop"},
        Case{"sixty characters give the first fifty", "<title>" + Sixty + "</title>",
             Sixty.substr(0, 50)},
        Case{"limit applies after the removals", "<title>YouTube - ((((" + Sixty + "</title>",
             Sixty.substr(0, 50)},
        Case{"every listed character goes", "<title>a?;!@#$%^&*()=\\|][}{':\",<>/`~b</title>",
             "ab"},
        Case{"other characters stay", "<title>a-b_c.d+e\tf\ng\xe9h</title>",
             "a-b_c.d+e\tf\ng\xe9h"},
        Case{"only listed characters", "<title>?!:/</title>", ""},
        Case{"prefix in another case stays", "<title>youtube - Clip</title>", "youtube - Clip"},
        Case{"blanks are kept", "<title>  Clip  </title>", "  Clip  "},
        Case{"no end marker", "<title>Clip", ""}, Case{"empty page", "", ""},
        Case{"capital markers are not found", "<TITLE>Clip</TITLE>", ""},
        Case{"capital start: cut from position 7 to a lower-case end", "<TITLE>Clip</title>",
             "Clip"},
        Case{"no start marker: cut from position 7", "0123456789</title>", "6789"},
        Case{"end marker before position 7 only", "</title>Clip", ""},
        Case{"the first end after the start", "<title>A</title><title>B</title>", "A"},
        Case{"NUL goes like a listed character", "<title>Song.mp3\0 x\0</title>"s, "Song.mp3 x"},
        Case{"the prefix goes before the references", "<title>You&amp;Tube - X</title>",
             "YouTube - X"},
        Case{"the references go in their order", "<title>&&quot;amp;</title>", "amp"},
        Case{"what a removal joins is not searched again", "<title>&am&amp;p;X</title>", "ampX"},
        Case{"a UTF-8 letter split by the cut goes whole",
             "<title>" + std::string(49, 'a') + "\xc3\xa9</title>", std::string(49, 'a')},
        Case{"a UTF-8 letter that ends at the cut stays",
             "<title>" + std::string(48, 'a') + "\xc3\xa9z</title>",
             std::string(48, 'a') + "\xc3\xa9"},
        Case{"a four-byte letter split by the cut goes whole",
             "<title>" + std::string(47, 'a') + "\xf0\x9f\x8e\xb5</title>", std::string(47, 'a')},
        Case{"a title that is not UTF-8 is cut byte by byte",
             "<title>" + std::string(49, 'a') + "\xc3\xc3</title>",
             std::string(49, 'a') + "\xc3"}));

// Runs each case of the Params table through ExtractVideoParams.
class ExtractVideoParamsTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExtractVideoParamsTest, CutsTheRawText)
{
    EXPECT_EQ(ExtractVideoParams(GetParam().page), GetParam().expected);
}

// The result is the raw text from just after the first "&video_id=" to the first "&title=" after
// it. Percent escapes and references stay as they are, and markers are matched only in lower case.
INSTANTIATE_TEST_SUITE_P(
    Params, ExtractVideoParamsTest,
    ::testing::Values(
        Case{"further parameters are kept", "var a = '&video_id=abc123XYZ_0&fmt=18&title=My Clip';",
             "abc123XYZ_0&fmt=18"},
        Case{"token form", "x&video_id=ID&t=TOKEN&title=T", "ID&t=TOKEN"},
        Case{"nothing decoded", "&video_id=a%20b&amp;c&title=", "a%20b&amp;c"},
        Case{"empty between the markers", "&video_id=&title=x", ""},
        Case{"no end marker", "&video_id=abc", ""},
        Case{"end marker only before the start", "&title=x&video_id=abc", ""},
        Case{"end marker before and after the start", "&title=x&video_id=abc&title=y", "abc"},
        Case{"no start marker: cut from position 10", "0123456789abc&title=", "9abc"},
        Case{"capital markers are not found", "&VIDEO_ID=abc&TITLE=x", ""},
        Case{"empty page", "", ""}));

// Runs each case of the Ids table through ExtractVideoId.
class ExtractVideoIdTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExtractVideoIdTest, NamesAFileSafely)
{
    EXPECT_EQ(ExtractVideoId(GetParam().page), GetParam().expected);
}

// The id runs from "video_id=" to the next '&' or the end. It is then cleaned and cut like a
// title. For example, "../a/b\\c" loses its slashes and backslash and becomes "..abc", so no
// folder part survives in a file name.
INSTANTIATE_TEST_SUITE_P(
    Ids, ExtractVideoIdTest,
    ::testing::Values(
        Case{"up to the first further parameter",
             "http://www.youtube.com/get_video.php?video_id=abc123&t=tok", "abc123"},
        Case{"no further parameter", "http://h/get_video.php?video_id=abc123", "abc123"},
        Case{"the characters a title loses", "http://h/get_video.php?video_id=../a/b\\c", "..abc"},
        Case{"cut as a title is", "http://h/get_video.php?video_id=" + std::string(60, 'i'),
             std::string(50, 'i')},
        Case{"none", "http://h/get_video.php?video_id=&t=tok", ""},
        Case{"no id at all", "http://h/get_video.php", ""}));

} // namespace
} // namespace drevolk::test
