// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/system_tcp_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "fetch_log.h"
#include "loopback_peer.h"

#include <QEventLoop>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Events = std::vector<std::string>;

// The window raises its modal "Error" box from the handler of httpError, that is from inside the
// socket's arrival: a nested loop runs there while the server goes on sending.
class WexwsHTTPUnderABox : public ::testing::Test {
protected:
    // The host table sends the fetcher's host to loopback, on the peer's port. The error handler
    // stands in for the modal box: it runs a nested loop, and while one is open the boxOpen guard
    // only lets later errors be logged, never nested.
    void SetUp() override
    {
        socket.setHostAddresses({{"www.youtube.com", {"127.0.0.1"}}});
        fetcher.setRemotePort(std::to_string(peer.port()));
        QObject::connect(&fetcher, &WexwsHTTP::httpError, &fetcher, [this] {
            if (boxOpen)
                return;
            boxOpen = true;
            QEventLoop box;
            QTimer::singleShot(boxMs, &box, &QEventLoop::quit);
            QTimer watch;
            // Every 2 ms the watch samples how much the socket holds. It closes the box early once
            // the log ends in "complete" or in an error after the first entry, because that first
            // entry is the status error that opened the box.
            QObject::connect(&watch, &QTimer::timeout, &box, [this, &box] {
                mostHeld = std::max(mostHeld, socket.buffered());
                const std::string& last = log.events.back();
                if (last == "complete" || (log.events.size() > 1 && last.rfind("error", 0) == 0))
                    box.quit();
            });
            watch.start(2);
            box.exec();
            boxOpen = false;
            // Logged after the loop, so the entry just before it is whatever ended the fetch
            // beneath the box.
            log.events.emplace_back("box closed");
        });
    }
    void TearDown() override
    {
        // The accumulator is process-wide, so its text and limit go back to their defaults for
        // other tests.
        processTextAccumulator().ResetText();
        processTextAccumulator().setLimit(TextAccumulator::DefaultLimit);
    }

    LoopbackPeer peer;
    // Half a second of silence, which matches the "0.5 s" in the silence test's expected message.
    SystemTcpSocket socket{{.silence = std::chrono::milliseconds(500)}};
    WexwsHTTP fetcher{socket};
    FetchLog log{fetcher};
    int boxMs = 800;
    bool boxOpen = false;
    std::size_t mostHeld = 0;
};

// The status line is split across two pieces and the body comes in 20 more. The error carries the
// joined status, and "complete" arrives while the box is still open.
TEST_F(WexwsHTTPUnderABox, ErrorPageInPiecesArrivesWholeBeforeTheEnd)
{
    std::string page;
    std::deque<std::string> pieces{"HTTP/1.1 404 Not", " Found\r\nContent-Type: text/html\r\n\r\n"};
    for (int i = 0; i < 20; ++i) {
        pieces.push_back("<p>line " + std::to_string(i) + "</p>\n");
        page += pieces.back();
    }
    peer.answer(pieces, 10, LoopbackPeer::Ending::Close);
    fetcher.geturl("http://www.youtube.com/watch?v=gone");
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.has("box closed"); }, 20000));
    EXPECT_EQ(log.events.front(), "error 404 Not Found|404");
    EXPECT_EQ(log.events[log.events.size() - 2], "complete") << "beneath the box";
    EXPECT_EQ(fetcher.filedata, page);
    EXPECT_EQ(fetcher.totalbytesreceived, static_cast<std::int32_t>(page.size()) - 1);
}

TEST_F(WexwsHTTPUnderABox, EndlessBodyEndsAtThePageLimitWithTheBoxOpen)
{
    processTextAccumulator().setLimit(8 * 1024 * 1024);
    // The box would stay open longer than any fetch here takes, so only the watch can close it.
    boxMs = 20000;
    peer.answer({"HTTP/1.0 500 Broken\r\n\r\n"}, 0, LoopbackPeer::Ending::Endless);
    fetcher.geturl("http://www.youtube.com/watch?v=endless");
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.has("box closed"); }, 30000));
    EXPECT_EQ(log.events.front(), "error 500 Broken|500");
    // The 8 MiB limit ends an endless body with this error, with no "complete". The sampled buffer
    // never passes the socket's limit, and afterwards both the socket and the accumulator are
    // empty.
    EXPECT_EQ(log.events[log.events.size() - 2], "error Response too large|0");
    EXPECT_FALSE(log.has("complete"));
    EXPECT_LE(mostHeld, SystemTcpSocket::BufferLimit);
    EXPECT_EQ(socket.buffered(), 0u) << "the connection is dropped";
    EXPECT_EQ(processTextAccumulator().TextLength(), 0);
}

// The server falls silent while the box for its error status is open: the fetch fails beneath the
// box, and the connection is dropped.
TEST_F(WexwsHTTPUnderABox, SilenceEndsTheFetchWithTheBoxOpen)
{
    boxMs = 20000;
    // The head and a scrap of body arrive, then the peer holds the connection in silence past the
    // socket's 500 ms limit.
    peer.answer({"HTTP/1.0 503 Busy\r\n\r\n", "<p>wait"}, 10, LoopbackPeer::Ending::Hold);
    fetcher.geturl("http://www.youtube.com/watch?v=busy");
    ASSERT_TRUE(QTest::qWaitFor([this] { return log.has("box closed"); }, 30000));
    EXPECT_EQ(log.events.front(), "error 503 Busy|503");
    EXPECT_EQ(log.events[log.events.size() - 2], "error No data from the server for 0.5 s|0");
    EXPECT_EQ(processTextAccumulator().GetText(), "<p>wait") << "the body came beneath the box";
    // The dropped connection is seen from the peer's side.
    EXPECT_TRUE(QTest::qWaitFor([this] { return peer.clientGone; }, 5000));
}

} // namespace
} // namespace drevolk::test
