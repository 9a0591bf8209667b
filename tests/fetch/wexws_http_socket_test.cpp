// SPDX-License-Identifier: GPL-3.0-or-later
#include "fetch/system_tcp_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "fetch_log.h"
#include "fixtures/standin_site.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Events = std::vector<std::string>;
// The longest any wait in this file runs, in milliseconds, before a test gives up.
constexpr int Patience = 20000;

const std::string Watch = "http://www.youtube.com/watch?v=";

// Runs the event loop until `condition` holds; false when it never did.
bool waitUntil(const std::function<bool()>& condition)
{
    // Polls every 5 ms while letting Qt deliver socket and timer events, which the real socket and
    // the site need in order to make progress.
    QDeadlineTimer deadline(Patience);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// The fetcher on a real socket, talking to a stand-in site on loopback under the site's host name.
class WexwsHTTPOnSocket : public ::testing::Test {
protected:
    // The site host resolves to loopback and the fetcher's port is the one the site listens on, so
    // the real request text reaches the site unchanged.
    void SetUp() override
    {
        ASSERT_TRUE(site.listen());
        socket.setHostAddresses({{"www.youtube.com", {"127.0.0.1"}}});
        fetcher.setRemotePort(std::to_string(site.port()));
    }
    void TearDown() override
    {
        // The accumulator is shared by every test in the process, so its text and limit are put
        // back after each one.
        processTextAccumulator().ResetText();
        processTextAccumulator().setLimit(TextAccumulator::DefaultLimit);
    }
    bool waitForEnd()
    {
        return waitUntil([this] { return log.ended(); });
    }
    bool waitForComplete()
    {
        return waitUntil([this] { return log.has("complete"); });
    }

    StandInSite site;
    SystemTcpSocket socket;
    WexwsHTTP fetcher{socket};
    FetchLog log{fetcher};
};

TEST_F(WexwsHTTPOnSocket, ServerReceivesExactlyTheRequestAndThePageArrivesWhole)
{
    site.addPage("abc", "A Clip");
    fetcher.geturl(Watch + "abc");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events, Events{"complete"});
    EXPECT_EQ(fetcher.filedata, site.pageBody("abc"));
    EXPECT_EQ(fetcher.ResponseCode, "200");
    EXPECT_EQ(fetcher.FileSizeText(), std::to_string(site.pageBody("abc").size()));
    ASSERT_EQ(site.requests().size(), 1u);
    // The site records each request as received; exactly one must arrive, byte for byte the fixed
    // request.
    EXPECT_EQ(site.requests()[0],
              "GET http://www.youtube.com/watch?v=abc HTTP/1.0\r\n"
              "Accept-Language: en-us\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR "
              "2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022)\r\n"
              "Host: www.youtube.com\r\n"
              "Connection: Close\r\n"
              "Cookie: LOCALE_PREFERENCE=0; VISITOR_INFO1_LIVE=0; __utma=0.0.0.0.0.2; "
              "__utmz=0.0.1.1.utmcsr=(direct)|utmccn=(direct)|utmcmd=(none); GEO=0; "
              "PREF=cr=US&gl=US&hl=en&ul=en\r\n"
              "\r\n");
}

TEST_F(WexwsHTTPOnSocket, PageInManySmallArrivals)
{
    WatchPage page;
    page.title = "Small Pieces";
    page.padTo = 3000;
    site.addPage("p", page);
    site.pageDelivery.pieces = {0, 100};
    site.pageDelivery.pauseMs = 10;
    site.pageDelivery.lengthLine = false;
    fetcher.geturl(Watch + "p");
    ASSERT_TRUE(waitForComplete());
    EXPECT_EQ(fetcher.filedata, site.pageBody("p"));
    EXPECT_EQ(fetcher.FileSizeText(), "");
    ASSERT_GE(log.events.size(), 3u);
    // The 3000-byte body gives a last progress and a final count of 2999, one less than its size,
    // and the event just before "complete" is that progress.
    EXPECT_EQ(log.events[log.events.size() - 2], "progress " + std::to_string(3000 - 1));
    EXPECT_EQ(fetcher.totalbytesreceived, 3000 - 1);
}

TEST_F(WexwsHTTPOnSocket, ConnectionRefused)
{
    // The port was listening a moment ago and is now closed, so connecting is refused; only the
    // start of the event is checked.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const auto port = closed.serverPort();
    closed.close();
    fetcher.setRemotePort(std::to_string(port));
    fetcher.geturl(Watch + "abc");
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].rfind("error Connection refused|", 0), 0u) << log.events[0];
}

TEST_F(WexwsHTTPOnSocket, UnknownHostIsAnError)
{
    // Names under .invalid never resolve, so the lookup itself fails, and the message must say
    // more than a bare "error |0".
    fetcher.geturl("http://no-such-host.invalid/watch?v=abc");
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].rfind("error ", 0), 0u);
    EXPECT_GT(log.events[0].size(), std::string("error |0").size()) << "a readable message";
}

TEST_F(WexwsHTTPOnSocket, ResetMidBodyIsAnErrorAndTheNextFetchWorks)
{
    WatchPage page;
    page.title = "Reset";
    page.padTo = 200000;
    site.addPage("r", page);
    site.addPage("ok", "Fine");
    site.pageDelivery.resetAfter = 5000;
    fetcher.geturl(Watch + "r");
    ASSERT_TRUE(waitForEnd());
    // The short extra wait lets any event that would follow the error arrive, so a late "complete"
    // would be caught.
    QTest::qWait(100);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), "error Connection reset by peer|104");
    EXPECT_FALSE(log.has("complete"));

    // After the reset, the next fetch on the same socket must complete normally.
    site.pageDelivery.resetAfter = -1;
    log.events.clear();
    fetcher.geturl(Watch + "ok");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events, Events{"complete"});
    EXPECT_EQ(fetcher.filedata, site.pageBody("ok"));
}

TEST_F(WexwsHTTPOnSocket, NewFetchDropsTheRunningOne)
{
    StandInSite slow;
    ASSERT_TRUE(slow.listen());
    WatchPage page;
    page.title = "Slow";
    page.padTo = 4000;
    slow.addPage("slow", page);
    slow.pageDelivery.pieces = {0, 200};
    slow.pageDelivery.pauseMs = 20;
    site.addPage("fast", "Fast");

    fetcher.setRemotePort(std::to_string(slow.port()));
    fetcher.geturl(Watch + "slow");
    // Waiting for the first event makes sure the slow fetch is under way before the second
    // replaces it.
    ASSERT_TRUE(waitUntil([this] { return !log.events.empty(); }));
    fetcher.setRemotePort(std::to_string(site.port()));
    fetcher.geturl(Watch + "fast");
    ASSERT_TRUE(waitForComplete());
    // Long enough for the slow page to have ended, had it not been dropped.
    QTest::qWait(4000 / 200 * 20 + 200);
    // Only the fast page's completion may be logged; the wait above is 4000 / 200 * 20 + 200 = 600
    // ms.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "complete"), 1);
    EXPECT_EQ(fetcher.filedata, site.pageBody("fast"));
}

TEST_F(WexwsHTTPOnSocket, EmptyAndShortAddressesMakeNoConnection)
{
    // Both addresses are refused before any connection, the empty one logging two errors, so the
    // site sees no request.
    fetcher.geturl("");
    fetcher.geturl("http://ab");
    QTest::qWait(100);
    EXPECT_EQ(log.events,
              (Events{"error No URL specified|0", "error Invalid URL|0", "error Invalid URL|0"}));
    EXPECT_TRUE(site.requests().empty());
}

TEST_F(WexwsHTTPOnSocket, ErrorStatusThenThePageAnyway)
{
    WatchPage page;
    // A 404 status logs its error first, and the page body is still collected and completed.
    page.status = 404;
    site.addPage("gone", page);
    fetcher.geturl(Watch + "gone");
    ASSERT_TRUE(waitForComplete());
    EXPECT_EQ(log.events, (Events{"error 404 Not Found|404", "complete"}));
    EXPECT_EQ(fetcher.filedata, site.pageBody("gone"));
}

TEST_F(WexwsHTTPOnSocket, GarbageWithoutHeaderBlockIsAnError)
{
    WatchPage page;
    page.rawResponse = "this is no HTTP at all";
    site.addPage("junk", page);
    fetcher.geturl(Watch + "junk");
    ASSERT_TRUE(waitForEnd());
    QTest::qWait(100);
    EXPECT_EQ(log.events, Events{"error Incomplete response header|0"});
    EXPECT_EQ(fetcher.filedata, "");
}

TEST_F(WexwsHTTPOnSocket, BodyPastTheLimitDropsTheConnection)
{
    // An 8 MiB page against a 1 MiB limit ends in the size error without "complete", and the next
    // fetch still succeeds.
    processTextAccumulator().setLimit(1024 * 1024);
    WatchPage page;
    page.title = "Huge";
    page.padTo = 8 * 1024 * 1024;
    site.addPage("huge", page);
    site.addPage("ok", "Fine");
    fetcher.geturl(Watch + "huge");
    ASSERT_TRUE(waitForEnd());
    QTest::qWait(100);
    EXPECT_EQ(log.events.back(), "error Response too large|0");
    EXPECT_FALSE(log.has("complete"));

    log.events.clear();
    fetcher.geturl(Watch + "ok");
    ASSERT_TRUE(waitForComplete());
    EXPECT_EQ(fetcher.filedata, site.pageBody("ok"));
}

TEST_F(WexwsHTTPOnSocket, SilentServerLeavesTheFetchWaitingUntilTheNext)
{
    StandInSite silent;
    ASSERT_TRUE(silent.listen());
    silent.pageDelivery.silent = true;
    site.addPage("ok", "Fine");
    // The spy tells when the silent site has read the request; the fetcher then logs nothing for
    // 200 ms, and the next geturl ends that fetch without any error for it.
    QSignalSpy asked(&silent, &StandInSite::requestReceived);
    fetcher.setRemotePort(std::to_string(silent.port()));
    fetcher.geturl(Watch + "ok");
    ASSERT_TRUE(asked.wait(Patience));
    QTest::qWait(200);
    EXPECT_TRUE(log.events.empty());

    fetcher.setRemotePort(std::to_string(site.port()));
    fetcher.geturl(Watch + "ok");
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events, Events{"complete"});
}

} // namespace
} // namespace drevolk::test
