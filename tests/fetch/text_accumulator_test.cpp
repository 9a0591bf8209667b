// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "scripted_socket.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

// Capacity doubles the needed length only when the text would pass the current capacity. 10 needs
// more than 0, giving 20. 25 passes 20, giving 50. 45 and 50 fit in 50. 60 passes 50, giving 120.
TEST(TextAccumulator, GrowsToTwiceTheNeededLengthOnlyWhenItMustGrow)
{
    TextAccumulator text;
    EXPECT_EQ(text.GetText(), "");
    // An empty piece is accepted and allocates nothing.
    EXPECT_TRUE(text.AppendText(""));
    EXPECT_EQ(text.TextCapacity(), 0);
    const std::pair<std::string, std::int32_t> steps[] = {{std::string(10, 'a'), 20},
                                                          {std::string(15, 'b'), 50},
                                                          {std::string(20, 'c'), 50},
                                                          {std::string(5, 'd'), 50},
                                                          {std::string(10, 'e'), 120}};
    std::string expected;
    for (const auto& [piece, capacity] : steps) {
        EXPECT_TRUE(text.AppendText(piece));
        expected += piece;
        EXPECT_EQ(text.TextCapacity(), capacity) << "after " << expected.size();
        EXPECT_EQ(text.TextLength(), static_cast<std::int32_t>(expected.size()));
    }
    EXPECT_EQ(text.GetText(), expected);
}

TEST(TextAccumulator, ThreeThenFourCharacters)
{
    TextAccumulator text;
    text.AppendText("abc");
    // 3 needs growth from 0, giving 6. The next 7 passes 6, giving 14.
    EXPECT_EQ(text.TextCapacity(), 6);
    const std::string before = text.GetText();
    text.AppendText("defg");
    EXPECT_EQ(text.TextCapacity(), 14);
    EXPECT_EQ(text.GetText(), "abcdefg");
    // A string taken from GetText stays as it was after later appends.
    EXPECT_EQ(before, "abc") << "an earlier copy does not change";
}

TEST(TextAccumulator, ResetReleasesEverything)
{
    TextAccumulator text;
    text.AppendText("some text");
    // Capacity drops to 0, so the next growth starts afresh: "xy" gives 4, not more.
    text.ResetText();
    EXPECT_EQ(text.TextLength(), 0);
    EXPECT_EQ(text.TextCapacity(), 0);
    EXPECT_EQ(text.GetText(), "");
    text.AppendText("xy");
    EXPECT_EQ(text.TextCapacity(), 4);
    EXPECT_EQ(text.GetText(), "xy");
}

TEST(TextAccumulator, RefusesAPieceThatWouldPassTheLimit)
{
    // With a limit of 10, 6 plus 5 is refused and leaves the text as it was. 6 plus 4 reaches
    // exactly 10 and is taken, so the limit itself is allowed and one more character is not.
    TextAccumulator text(10);
    EXPECT_TRUE(text.AppendText("123456"));
    EXPECT_FALSE(text.AppendText("12345"));
    EXPECT_EQ(text.GetText(), "123456");
    EXPECT_TRUE(text.AppendText("7890"));
    EXPECT_EQ(text.TextLength(), 10);
    EXPECT_FALSE(text.AppendText("x"));
    // Lowering the limit below the current length keeps the text but refuses any further piece.
    text.setLimit(4);
    EXPECT_FALSE(text.AppendText("x")) << "already past a lowered limit";
    // A request above LargestLimit is clamped to it.
    text.setLimit(2000000000);
    EXPECT_EQ(text.limit(), TextAccumulator::LargestLimit);
}

TEST(TextAccumulator, AllocatesTextsOfTheAskedLength)
{
    EXPECT_EQ(TextAccumulator::AllocTextBuffer(0).size(), 0u);
    EXPECT_EQ(TextAccumulator::AllocTextBuffer(37).size(), 37u);
    // A negative length yields an empty buffer.
    EXPECT_EQ(TextAccumulator::AllocTextBuffer(-1).size(), 0u);
}

// The one the fetcher collects into, from its own file, is the one seen here; every fetcher
// shares it, so a fetch started by another one starts the text afresh.
TEST(TextAccumulator, OneForTheProcess)
{
    EXPECT_EQ(processTextAccumulator().limit(), TextAccumulator::DefaultLimit);
    ScriptedSocket firstSocket;
    ScriptedSocket secondSocket;
    WexwsHTTP first(firstSocket);
    WexwsHTTP second(secondSocket);
    first.geturl("http://www.youtube.com/watch?v=one");
    firstSocket.open();
    firstSocket.arrive("HTTP/1.0 200 OK\r\n\r\nthe first page");
    EXPECT_EQ(processTextAccumulator().GetText(), "the first page");

    second.geturl("http://www.youtube.com/watch?v=two");
    secondSocket.open();
    // By the time the second connection opens, the shared text has been emptied.
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);
    secondSocket.arrive("HTTP/1.0 200 OK\r\n\r\nthe second");
    EXPECT_EQ(processTextAccumulator().GetText(), "the second");
    // The accumulator is shared by the process, so it is emptied for the tests that follow.
    processTextAccumulator().ResetText();
}

} // namespace
} // namespace drevolk::test
