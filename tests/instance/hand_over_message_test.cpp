// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace drevolk::test {
namespace {

using State = HandOverReader::State;

// Each case feeds a fresh reader its arrivals in order, then checks the state and address it ends
// in. Because the reader is new every time, no case can leak bytes into the next. SCOPED_TRACE
// labels any failure with the case's name.
TEST(HandOverReader, TakesOneBoundedLineAndRefusesAnythingElse)
{
    // This is the longest address accepted unescaped. One more byte, as in "one byte too long",
    // turns the whole line Invalid.
    const std::string longest(MaxAddressBytes, 'a');
    // Each "%0A" is three bytes on the wire but decodes to one. The bound therefore counts decoded
    // bytes: 3 × MaxAddressBytes raw bytes still read Complete as MaxAddressBytes line feeds,
    // while one more escape is Invalid.
    std::string escapedLongest;
    for (std::size_t i = 0; i < MaxAddressBytes; ++i)
        escapedLongest += "%0A";
    // A nullopt address means the line carried none, as "open\n" gives. "open \n" gives an empty
    // address instead.
    struct Case {
        const char* name;
        std::vector<std::string> arrivals;
        State state;
        std::optional<std::string> address;
    };
    // Escapes are "%" and two upper-case hex digits, and only for bytes that may not travel raw.
    // "%0A", "%7F", "%00" and "%25" decode, while "%0a", "%41", "%zz" and cut-short escapes are
    // refused. Raw tabs, carriage returns, NULs and a second line all make the line Invalid.
    const Case cases[] = {
        {"window only", {"open\n"}, State::Complete, std::nullopt},
        {"an address", {"open http://x/watch?v=1\n"}, State::Complete, "http://x/watch?v=1"},
        {"an empty address", {"open \n"}, State::Complete, ""},
        {"split anywhere", {"op", "en http:", "//x", "\n"}, State::Complete, "http://x"},
        {"the longest address", {"open " + longest + "\n"}, State::Complete, longest},
        {"not yet ended", {"open http://x"}, State::Incomplete, std::nullopt},
        {"one byte too long", {"open " + longest + "a\n"}, State::Invalid, std::nullopt},
        // Past the longest address, each of its bytes escaped, and both longest tokens with their
        // names.
        {"too long without an end",
         {"open ", longest, longest, longest, std::string(2 * MaxTokenBytes + 64, 'a')},
         State::Invalid,
         std::nullopt},
        {"another verb", {"opens\n"}, State::Invalid, std::nullopt},
        {"a web request", {"GET / HTTP/1.0\r\n\r\n"}, State::Invalid, std::nullopt},
        {"escaped control characters",
         {"open a%0Ab%7F%00\n"},
         State::Complete,
         std::string("a\nb\x7f\0", 5)},
        {"an escaped escape", {"open 100%25\n"}, State::Complete, "100%"},
        {"the longest address escaped",
         {"open " + escapedLongest + "\n"},
         State::Complete,
         std::string(MaxAddressBytes, '\n')},
        {"one escaped byte too long",
         {"open " + escapedLongest + "%0A\n"},
         State::Invalid,
         std::nullopt},
        {"an escape cut short", {"open a%0\n"}, State::Invalid, std::nullopt},
        {"an escape at the end", {"open a%\n"}, State::Invalid, std::nullopt},
        {"not hex", {"open a%zz\n"}, State::Invalid, std::nullopt},
        {"lower-case hex", {"open a%0a\n"}, State::Invalid, std::nullopt},
        {"a byte that needs no escape", {"open a%41\n"}, State::Invalid, std::nullopt},
        {"a control character", {"open a\tb\n"}, State::Invalid, std::nullopt},
        {"a carriage return", {"open a\r\n"}, State::Invalid, std::nullopt},
        {"a second line", {"open a\nopen b\n"}, State::Invalid, std::nullopt},
        {"a NUL byte", {std::string("open a\0b\n", 9)}, State::Invalid, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverReader reader;
        // Arrivals are taken one after another, so "split anywhere" shows the reader joins pieces
        // cut at any byte, even inside the verb.
        for (const std::string& bytes : c.arrivals)
            reader.take(bytes);
        EXPECT_EQ(reader.state(), c.state);
        EXPECT_EQ(reader.address(), c.address);
    }
}

// After a Complete line, take keeps returning Complete. The address stays that of the first line,
// whatever bytes come later.
TEST(HandOverReader, TakesNothingOnceComplete)
{
    HandOverReader reader;
    ASSERT_EQ(reader.take("open a\n"), State::Complete);
    EXPECT_EQ(reader.take("garbage\n"), State::Complete);
    EXPECT_EQ(reader.address(), "a");
}

// Round trip: every message handOverMessage builds must read back Complete with the same address
// and activation. The addresses include raw control characters, "%", non-ASCII bytes, and
// MaxAddressBytes bytes that each need escaping. This forces the builder to escape exactly what
// the reader demands, and no more than fits.
TEST(HandOverMessage, IsWhatTheReaderTakes)
{
    // A token of the greatest allowed length is put in both fields at once. This shows a line with
    // both longest tokens still fits.
    const std::string longestToken(MaxTokenBytes, 't');
    // The first field travels as XDG_ACTIVATION_TOKEN and the second as DESKTOP_STARTUP_ID. The
    // reader refuses an empty token, so the builder must leave empty fields out, as in {} and
    // {"wayland-token", ""}.
    const Activation activations[] = {
        {},
        {"wayland-token", ""},
        {"", "launcher 1 with blanks_TIME1234"},
        {longestToken, longestToken},
    };
    // Builds a "%", bytes 0x00 to 0x1F and 0x7F, then a literal "%41%". The "%" must itself be
    // escaped so "%41" does not read back as a plain 'A'.
    std::string everyControlCharacter = "%";
    for (char c = 0; c < 0x20; ++c)
        everyControlCharacter += c;
    everyControlCharacter += "\x7f%41%";
    // The tab and "%20" in the YouTube address must come back as written. MaxAddressBytes carriage
    // returns grow to three times that length on the wire and must still be Complete.
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional<std::string>("http://x/é"),
          std::optional<std::string>(std::string(MaxAddressBytes, 'a')),
          std::optional<std::string>("http://www.youtube.com/watch?v=a\tb%20"),
          std::optional<std::string>(everyControlCharacter),
          std::optional<std::string>(std::string(MaxAddressBytes, '\r'))}) {
        for (const Activation& activation : activations) {
            HandOverReader reader;
            EXPECT_EQ(reader.take(handOverMessage(address, activation)), State::Complete);
            EXPECT_EQ(reader.address(), address);
            EXPECT_EQ(reader.activation(), activation);
        }
    }
}

TEST(HandOverAnswer, SaysTakenOrOneBoundedLineOfWhyAndIsReadBack)
{
    using Kind = HandOverReply::Kind;
    // Taken is exactly "ok\n", with nothing else on the line.
    EXPECT_EQ(handOverAnswer(std::nullopt), "ok\n");
    struct Case {
        const char* name;
        std::string refusal;
        std::string reason;
    };
    // "\r\n" becomes two spaces, one per byte. The 1000-byte reason is cut to MaxAnswerBytes - 4
    // bytes, since "no " and "\n" take the other four, so the whole answer is exactly
    // MaxAnswerBytes.
    const Case cases[] = {
        {"a reason", "The line is full", "The line is full"},
        {"line breaks inside", "Not a valid\r\nYouTube Address", "Not a valid  YouTube Address"},
        {"too long", std::string(1000, 'r'), std::string(MaxAnswerBytes - 4, 'r')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = handOverAnswer(c.refusal);
        EXPECT_LE(answer.size(), MaxAnswerBytes);
        const HandOverReply reply = readHandOverAnswer(answer);
        EXPECT_EQ(reply.kind, Kind::Refused);
        EXPECT_EQ(reply.reason, c.reason);
    }
    EXPECT_EQ(readHandOverAnswer("ok\n").kind, Kind::Taken);
    // Garbled lines are: a missing newline, upper case, anything after "ok", an empty reason, a
    // control character or second line in the reason, an unknown word, and "no " plus
    // MaxAnswerBytes bytes, which is MaxAnswerBytes + 4 in all.
    for (const std::string& garbled :
         {std::string("ok"), std::string("OK\n"), std::string("ok \n"), std::string("no \n"),
          std::string("no a\tb\n"), std::string("no a\nb\n"), std::string("yes\n"),
          "no " + std::string(MaxAnswerBytes, 'r') + "\n"}) {
        SCOPED_TRACE(garbled.substr(0, 20));
        EXPECT_EQ(readHandOverAnswer(garbled).kind, Kind::Garbled);
    }
}

// After the verb or address, each token follows a tab as NAME=value. Only the two known names are
// allowed, each at most once, non-empty and at most MaxTokenBytes long. The value runs from the
// first '=' to the end, so "a=b" is kept whole.
TEST(HandOverReader, TakesEachTokenOnceByItsName)
{
    const std::string longestToken(MaxTokenBytes, 't');
    struct Case {
        const char* name;
        std::string line;
        State state;
        Activation activation;
    };
    const Case cases[] = {
        {"both",
         "open a\tXDG_ACTIVATION_TOKEN=w\tDESKTOP_STARTUP_ID=x_TIME5\n",
         State::Complete,
         {"w", "x_TIME5"}},
        {"either order",
         "open\tDESKTOP_STARTUP_ID=x\tXDG_ACTIVATION_TOKEN=w\n",
         State::Complete,
         {"w", "x"}},
        {"an equals sign in a token",
         "open\tDESKTOP_STARTUP_ID=a=b\n",
         State::Complete,
         {"", "a=b"}},
        {"the longest token",
         "open\tXDG_ACTIVATION_TOKEN=" + longestToken + "\n",
         State::Complete,
         {longestToken, ""}},
        {"a byte too long",
         "open\tXDG_ACTIVATION_TOKEN=" + longestToken + "t\n",
         State::Invalid,
         {}},
        {"twice", "open\tDESKTOP_STARTUP_ID=x\tDESKTOP_STARTUP_ID=y\n", State::Invalid, {}},
        {"an unknown name", "open\tDISPLAY=:0\n", State::Invalid, {}},
        {"no name", "open\tw\n", State::Invalid, {}},
        {"empty", "open\tXDG_ACTIVATION_TOKEN=\n", State::Invalid, {}},
        {"a trailing tab", "open\tXDG_ACTIVATION_TOKEN=w\t\n", State::Invalid, {}},
        {"a control character", "open\tXDG_ACTIVATION_TOKEN=w\x01\n", State::Invalid, {}},
        {"before the verb", "XDG_ACTIVATION_TOKEN=w\topen\n", State::Invalid, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverReader reader;
        EXPECT_EQ(reader.take(c.line), c.state);
        // Activation is only compared for Complete lines; the {} of Invalid cases is not checked.
        if (c.state == State::Complete) {
            EXPECT_EQ(reader.activation(), c.activation);
        }
    }
}

// activationOfThisStart reads the two environment variables; an unset one gives an empty field. In
// the last case one value is too long and the other holds a line break, and neither is carried.
TEST(HandOverMessage, CarriesTheTokensOfThisStartThatFitTheLine)
{
    struct Case {
        const char* xdgActivationToken;
        const char* startupId;
        Activation expected;
    };
    // One byte over the token bound.
    const std::string tooLong(MaxTokenBytes + 1, 't');
    const Case cases[] = {
        {"w", "x_TIME9", {"w", "x_TIME9"}},
        {nullptr, nullptr, {}},
        {"", "x", {"", "x"}},
        {tooLong.c_str(), "a\nb", {}},
    };
    for (const Case& c : cases) {
        // Both variables are set or unset in every case, so nothing carries over from the case
        // before; nullptr stands for unset.
        for (const auto& [name, value] : {std::pair{"XDG_ACTIVATION_TOKEN", c.xdgActivationToken},
                                          std::pair{"DESKTOP_STARTUP_ID", c.startupId}}) {
            if (value == nullptr)
                unsetenv(name);
            else
                setenv(name, value, 1);
        }
        EXPECT_EQ(activationOfThisStart(), c.expected);
    }
    // The process environment is left without either variable, so later tests in the same process
    // do not inherit them.
    unsetenv("XDG_ACTIVATION_TOKEN");
    unsetenv("DESKTOP_STARTUP_ID");
}

} // namespace
} // namespace drevolk::test
