// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/hand_over_message.h"

#include <gtest/gtest.h>
#include <vector>

namespace drevolk::test {
namespace {

using State = HandOverReader::State;

TEST(HandOverReader, TakesOneBoundedLineAndRefusesAnythingElse)
{
    const std::string longest(MaxAddressBytes, 'a');
    struct Case {
        const char* name;
        std::vector<std::string> arrivals;
        State state;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"window only", {"open\n"}, State::Complete, std::nullopt},
        {"an address", {"open http://x/watch?v=1\n"}, State::Complete, "http://x/watch?v=1"},
        {"an empty address", {"open \n"}, State::Complete, ""},
        {"split anywhere", {"op", "en http:", "//x", "\n"}, State::Complete, "http://x"},
        {"the longest address", {"open " + longest + "\n"}, State::Complete, longest},
        {"not yet ended", {"open http://x"}, State::Incomplete, std::nullopt},
        {"one byte too long", {"open " + longest + "a\n"}, State::Invalid, std::nullopt},
        {"too long without an end", {"open ", longest, "aa"}, State::Invalid, std::nullopt},
        {"another verb", {"opens\n"}, State::Invalid, std::nullopt},
        {"a web request", {"GET / HTTP/1.0\r\n\r\n"}, State::Invalid, std::nullopt},
        {"a control character", {"open a\tb\n"}, State::Invalid, std::nullopt},
        {"a carriage return", {"open a\r\n"}, State::Invalid, std::nullopt},
        {"a second line", {"open a\nopen b\n"}, State::Invalid, std::nullopt},
        {"a NUL byte", {std::string("open a\0b\n", 9)}, State::Invalid, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverReader reader;
        for (const std::string& bytes : c.arrivals)
            reader.take(bytes);
        EXPECT_EQ(reader.state(), c.state);
        EXPECT_EQ(reader.address(), c.address);
    }
}

TEST(HandOverReader, TakesNothingOnceComplete)
{
    HandOverReader reader;
    ASSERT_EQ(reader.take("open a\n"), State::Complete);
    EXPECT_EQ(reader.take("garbage\n"), State::Complete);
    EXPECT_EQ(reader.address(), "a");
}

TEST(HandOverMessage, IsWhatTheReaderTakes)
{
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional<std::string>("http://x/é")}) {
        HandOverReader reader;
        EXPECT_EQ(reader.take(handOverMessage(address)), State::Complete);
        EXPECT_EQ(reader.address(), address);
    }
}

TEST(HandOverAnswer, SaysTakenOrOneBoundedLineOfWhyAndIsReadBack)
{
    using Kind = HandOverReply::Kind;
    EXPECT_EQ(handOverAnswer(std::nullopt), "ok\n");
    struct Case {
        const char* name;
        std::string refusal;
        std::string reason;
    };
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
    for (const std::string& garbled :
         {std::string("ok"), std::string("OK\n"), std::string("ok \n"), std::string("no \n"),
          std::string("no a\tb\n"), std::string("no a\nb\n"), std::string("yes\n"),
          "no " + std::string(MaxAnswerBytes, 'r') + "\n"}) {
        SCOPED_TRACE(garbled.substr(0, 20));
        EXPECT_EQ(readHandOverAnswer(garbled).kind, Kind::Garbled);
    }
}

} // namespace
} // namespace drevolk::test
