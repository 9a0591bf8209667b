// SPDX-License-Identifier: GPL-3.0-or-later
// The header values a resumed download trusts: where its bytes stand, and which version they are.
#include "download/response_head.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Each row feeds one Content-Range value to parseContentRange and expects either no range or
// exactly these three numbers. A total of -1 stands for the "*" form, and surrounding spaces and a
// trailing CRLF are tolerated. Rows with a missing part, a sign, trailing junk, an end before the
// start, a last byte at or past the total, a unit other than bytes, or a number too large for the
// field are refused.
TEST(ResponseHead, ContentRangeIsTakenOnlyWhenItNamesBytesInsideTheFile)
{
    using Range = ResponseHead::Range;
    const struct {
        const char* value;
        std::optional<Range> range;
    } cases[] = {
        {"bytes 100-199/200", Range{100, 199, 200}},
        {"bytes 0-0/1", Range{0, 0, 1}},
        {"bytes 500000-999999/*", Range{500000, 999999, -1}},
        {" bytes 5-9/10 \r\n", Range{5, 9, 10}},
        // The last byte is the total's last at most.
        {"bytes 100-199/199", std::nullopt},
        {"bytes 100-199/150", std::nullopt},
        {"bytes 200-100/300", std::nullopt},
        {"bytes 100-100/300", Range{100, 100, 300}},
        {"bytes -100/300", std::nullopt},
        {"bytes 100-/300", std::nullopt},
        {"bytes 100-199", std::nullopt},
        {"bytes 100-199/", std::nullopt},
        {"bytes */300", std::nullopt},
        {"bytes +1-2/3", std::nullopt},
        {"bytes 1-2/3x", std::nullopt},
        {"bytes 1-2/-3", std::nullopt},
        {"items 1-2/3", std::nullopt},
        {"bytes 1-99999999999999999999/*", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto range = parseContentRange(c.value);
        // Presence is asserted first, so the field checks below never read an empty optional on
        // either side.
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (!range)
            continue;
        EXPECT_EQ(range->first, c.range->first);
        EXPECT_EQ(range->last, c.range->last);
        EXPECT_EQ(range->total, c.range->total);
    }
}

TEST(ResponseHead, UnsatisfiedRangeNamesOnlyATotal)
{
    EXPECT_EQ(parseUnsatisfiedRange("bytes */300"), 300);
    EXPECT_EQ(parseUnsatisfiedRange("bytes */0"), 0);
    EXPECT_EQ(parseUnsatisfiedRange("bytes */*"), -1);
    EXPECT_EQ(parseUnsatisfiedRange("bytes 0-1/300"), -1);
    EXPECT_EQ(parseUnsatisfiedRange(""), -1);
}

// An If-Range holding a tag is compared with the etag, and one holding a date with lastModified.
// Only a differing validator of that kind counts as another version. A weak "W/" tag never equals
// the strong tag asked for. A missing validator, a validator of the other kind, or an empty
// If-Range all count as the same version.
TEST(ResponseHead, AResumedAnswerNamesAnotherVersionOnlyByAValidatorOfTheKindAskedFor)
{
    const std::string tag = "\"v-1\"";
    const std::string date = "Sat, 01 Jan 2022 00:00:00 GMT";
    const struct {
        const char* name;
        std::string etag, lastModified, ifRange;
        bool other;
    } cases[] = {
        {"the same tag", tag, "", tag, false},
        {"another tag", "\"v-2\"", "", tag, true},
        {"the same tag, weak", "W/" + tag, "", tag, true},
        {"no tag at all", "", date, tag, false},
        {"no validator at all", "", "", tag, false},
        {"the same date", "", date, date, false},
        {"another date", "", "Sun, 01 Jan 2023 00:00:00 GMT", date, true},
        {"a tag, asked by date", tag, "", date, false},
        {"nothing asked", tag, date, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh head for each row keeps one row's validators from reaching the next.
        ResponseHead head;
        head.etag = c.etag;
        head.lastModified = c.lastModified;
        EXPECT_EQ(namesOtherVersion(head, c.ifRange), c.other);
    }
}

} // namespace
} // namespace drevolk::test
