// SPDX-License-Identifier: GPL-3.0-or-later
#include "dead_address.h"
#include "fetch/system_tcp_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "fetch_log.h"
#include "loopback_peer.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using namespace std::chrono_literals;
using Events = std::vector<std::string>;

const std::string Live = "127.0.0.1";
const std::string Dead = DeadAddress::Address;

// The fetcher on a real socket whose limits are scaled down from 30 s and 60 s.
class WexwsHTTPWaits : public ::testing::Test {
protected:
    void TearDown() override { processTextAccumulator().ResetText(); }
    // Maps the site host to the given addresses in order and fetches from the given port.
    void fetchFrom(std::vector<std::string> addresses, std::uint16_t port)
    {
        socket.setHostAddresses({{"www.youtube.com", std::move(addresses)}});
        fetcher.setRemotePort(std::to_string(port));
        fetcher.geturl("http://www.youtube.com/watch?v=abc");
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return log.ended(); }, 20000);
    }

    LoopbackPeer peer;
    // The messages checked below follow from these limits: "within 1 s" and "for 0.4 s".
    SystemTcpSocket socket{{.connect = 1000ms, .silence = 400ms}};
    WexwsHTTP fetcher{socket};
    FetchLog log{fetcher};
};

// However many addresses a name has, connecting takes the one limit in all, not one each.
TEST_F(WexwsHTTPWaits, ConnectingGivesUpAtTheLimitInAll)
{
    DeadAddress dead;
    ASSERT_TRUE(dead.ready());
    for (const std::vector<std::string>& addresses :
         {std::vector<std::string>{Dead}, std::vector<std::string>{Dead, Dead, Dead}}) {
        log.events.clear();
        QElapsedTimer clock;
        clock.start();
        fetchFrom(addresses, dead.port());
        ASSERT_TRUE(waitForEnd()) << addresses.size() << " address(es)";
        EXPECT_EQ(log.events, Events{"error Could not connect to www.youtube.com within 1 s|0"});
        // The time must reach the one 1000 ms limit and stay well under three of them; three
        // addresses taking a limit each would need 3000 ms.
        EXPECT_GE(clock.elapsed(), 950);
        EXPECT_LT(clock.elapsed(), 2500) << addresses.size() << " address(es)";
    }
}

TEST_F(WexwsHTTPWaits, DeadFirstAddressLeavesTimeForTheLiveOne)
{
    const std::string page = "<html>the page</html>";
    peer.answer({"HTTP/1.0 200 OK\r\n\r\n" + page}, 0, LoopbackPeer::Ending::Close);
    DeadAddress dead(peer.port());
    ASSERT_TRUE(dead.ready());
    // The live address comes second, and the fetch completes only if trying the dead one leaves
    // part of the single connect limit for it.
    fetchFrom({Dead, Live}, peer.port());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events, Events{"complete"});
    EXPECT_EQ(fetcher.filedata, page);
}

struct SilenceCase {
    const char* what;
    std::deque<std::string> pieces;
    Events events;
};

void PrintTo(const SilenceCase& c, std::ostream* out)
{
    *out << c.what;
}

class ServerFallsSilent : public WexwsHTTPWaits,
                          public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(ServerFallsSilent, FetchFailsAndTheConnectionIsDropped)
{
    // The ending is Hold and not Close, so the fetch has to end on the 400 ms silence limit;
    // clientGone then shows that the fetcher dropped the connection.
    peer.answer(GetParam().pieces, 20, LoopbackPeer::Ending::Hold);
    fetchFrom({Live}, peer.port());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events, GetParam().events);
    EXPECT_TRUE(QTest::qWaitFor([this] { return peer.clientGone; }, 5000));
}

// In the body case "<html>" arrives with the header block and "the pa" after it, twelve body bytes
// in all, so progress 11 is logged before the timeout.
INSTANTIATE_TEST_SUITE_P(
    Where, ServerFallsSilent,
    ::testing::Values(
        SilenceCase{"before the header block", {}, {"error No data from the server for 0.4 s|0"}},
        SilenceCase{"inside the header block",
                    {"HTTP/1.0 200 OK\r\nContent-"},
                    {"error No data from the server for 0.4 s|0"}},
        SilenceCase{"in the middle of the body",
                    {"HTTP/1.0 200 OK\r\n\r\n<html>", "the pa"},
                    {"progress 11", "error No data from the server for 0.4 s|0"}}));

// Each byte starts the count again: a page that takes many times the limit in all, a piece well
// within it each time, arrives whole.
TEST_F(WexwsHTTPWaits, TrickleThatKeepsSendingNeverTimesOut)
{
    // Forty small pieces follow the header block and the page is their concatenation; no error
    // event may appear while they trickle in.
    std::deque<std::string> pieces{"HTTP/1.0 200 OK\r\n\r\n"};
    std::string page;
    for (int i = 0; i < 40; ++i) {
        pieces.push_back("<p>" + std::to_string(i) + "</p>");
        page += pieces.back();
    }
    peer.answer(pieces, 50, LoopbackPeer::Ending::Close);
    fetchFrom({Live}, peer.port());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(log.events.back(), "complete");
    EXPECT_FALSE(std::any_of(log.events.begin(), log.events.end(),
                             [](const std::string& e) { return e.rfind("error", 0) == 0; }));
    EXPECT_EQ(fetcher.filedata, page);
}

} // namespace
} // namespace drevolk::test
