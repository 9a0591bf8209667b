// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/text.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Replacement runs in one pass from left to right. Matches never overlap ("aaaa" holds two "aa"
// matches, giving "aa"), the inserted text is not searched again, and matching is case-sensitive.
// An empty text or an empty search string comes back unchanged.
TEST(ReplaceAll, OnePassLeftToRightWithoutOverlap)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case cases[] = {
        {"http://http://www.x/", "http://http://", "http://", "http://www.x/"},
        // Three schemes: one pass leaves two, since the replacement is not searched again.
        {"http://http://http://a", "http://http://", "http://", "http://http://a"},
        {"aaaa", "aa", "a", "aa"},
        {"My.flv Clip.flv", ".flv", ".mp3", "My.mp3 Clip.mp3"},
        {"HTTP://HTTP://x", "http://http://", "http://", "HTTP://HTTP://x"},
        {"", "a", "b", ""},
        {"abc", "", "x", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text;
}

TEST(Instr, FindsOneBasedPositionsOrZero)
{
    // Positions count from 1, and 0 means not found.
    EXPECT_EQ(instr("abcabc", "bc"), 2u);
    // The start position is 1-based too: starting at 3 skips the match at 2 and finds the one at
    // 5.
    EXPECT_EQ(instr("abcabc", "bc", 3), 5u);
    EXPECT_EQ(instr("abc", "x"), 0u);
    // A start beyond the end of the text finds nothing rather than failing.
    EXPECT_EQ(instr("abc", "a", 9), 0u);
    // The case-insensitive search finds the lowercase pattern at 4, just after "xx ".
    EXPECT_EQ(instrNoCase("xx HTTP://WWW.A/WATCH?V=1", "http://www.a/watch?v="), 4u);
    EXPECT_EQ(instrNoCase("abc", "ABD"), 0u);
}

// The converter's test, without Qt, reads UTF-8 as the window's does.
TEST(Utf8, IsReadAsQtReadsIt)
{
    // The cases mix well-formed and malformed input, each labelled by what it holds. The last is
    // given its length of 13 because a literal would end at its embedded NUL.
    const std::string_view texts[] = {
        "",
        "plain",
        "caf\xc3\xa9",
        "\xf0\x9f\x8e\xb5 U+1F3B5",
        "\xf4\x8f\xbf\xbf the last code point",
        "caf\xe9 Latin-1",
        "\xc3 cut",
        "\xe2\x82 cut",
        "\xc0\xaf overlong",
        "\xe0\x80\xaf overlong",
        "\xed\xa0\x80 a surrogate",
        "\xf4\x90\x80\x80 beyond U+10FFFF",
        "\xff",
        "\xef\xbf\xbe a noncharacter",
        std::string_view("nul \0 inside", 13),
    };
    for (const std::string_view text : texts) {
        SCOPED_TRACE(std::string(text));
        // A fresh stateless decoder for each text keeps an error or an unfinished sequence in one
        // text from reaching the next.
        auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded =
            decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        // Only Qt's error flag is compared with isUtf8; the decoding is done just to set that
        // flag.
        EXPECT_EQ(isUtf8(text), !decoder.hasError());
    }
}

TEST(DisplayText, ShowsUtf8AsSuchAndOtherBytesAsLatin1)
{
    EXPECT_EQ(toDisplayText("caf\xc3\xa9"), QStringLiteral(u"caf\u00e9"));
    // Bytes that are not valid UTF-8 are taken one by one as Latin-1, so both spellings show the
    // same text.
    EXPECT_EQ(toDisplayText("caf\xe9"), QStringLiteral(u"caf\u00e9"));
    // The way back yields UTF-8, not the Latin-1 bytes.
    EXPECT_EQ(fromDisplayText(QStringLiteral(u"caf\u00e9")), "caf\xc3\xa9");
}

} // namespace
} // namespace drevolk::test
