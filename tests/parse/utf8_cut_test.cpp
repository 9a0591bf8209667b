// SPDX-License-Identifier: GPL-3.0-or-later
#include "parse/utf8_cut.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Each case's bytes are judged whole, and the result must match `valid`. Cut sequences, overlong
// forms, surrogates, code points above the highest one and a lone Latin-1 byte all count as not
// UTF-8. The empty string counts as valid.
TEST(Utf8, TellsWellFormedTextFromTheRest)
{
    struct Case {
        const char* what;
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "Clip 2009", true},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"stray continuation byte", "a\x80", false},
        {"sequence cut short at the end", "a\xe2\x82", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three-byte form", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"Latin-1 letter", "caf\xe9", false},
    };
    // Streaming `what` into the expectation names the failing case in the output.
    for (const auto& c : cases)
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.what;
}

TEST(Utf8, CutKeepsWholeCharactersOfValidText)
{
    // "ab" is two bytes, then the euro sign takes bytes 2 to 4. A limit of 3 or 4 would split it,
    // so the cut falls back to 2.
    EXPECT_EQ(wholeCharacterCut("ab\xe2\x82\xac", 3), 2u);
    EXPECT_EQ(wholeCharacterCut("ab\xe2\x82\xac", 4), 2u);
    EXPECT_EQ(wholeCharacterCut("ab\xe2\x82\xac", 5), 5u);
    // A limit of 2 falls inside the first three-byte character, so nothing is kept.
    EXPECT_EQ(wholeCharacterCut("\xe2\x82\xac\xe2\x82\xac", 2), 0u);
    // The trailing 0xff makes the whole text invalid, so no character boundary is sought.
    EXPECT_EQ(wholeCharacterCut("ab\xe2\x82\xac\xff", 3), 3u) << "not UTF-8: cut at the limit";
}

} // namespace
} // namespace drevolk::test
