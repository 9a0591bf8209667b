// SPDX-License-Identifier: GPL-3.0-or-later
// What makes the page fetcher wait for the network and what fails at once, on a real socket. Runs
// in a network of its own where only loopback exists, so that an address beyond it has no route.
#include "common/network_wait.h"
#include "dead_address.h"
#include "fetch/system_tcp_socket.h"
#include "fetch/text_accumulator.h"
#include "fetch/wexws_http.h"
#include "fetch_log.h"
#include "fixtures/standin_site.h"
#include "support/fake_wait_clock.h"

#include <QTcpServer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using std::chrono::milliseconds;

constexpr int Patience = 30000;

// True when any event starts with prefix.
bool has(const std::vector<std::string>& events, const std::string& prefix)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& event) { return event.starts_with(prefix); });
}

quint16 closedPort()
{
    // The server is destroyed on return, so the port it had just bound has nothing listening
    // afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

TEST(PageOfUnreachedSite, OnlyAFetchThatCouldNotReachTheSiteWaits)
{
    StandInSite site;
    ASSERT_TRUE(site.listen());
    site.addPage("song", "Song");
    DeadAddress dead;
    ASSERT_TRUE(dead.ready());
    const std::string path = "/watch?v=song";
    const std::string onSite = "http://www.youtube.com" + path;
    // Each row gives a failure, the address and port to fetch, an optional change to the site, and
    // whether waitingForNetwork must be emitted: rows where no status came from the site wait,
    // while the 404 and 403 rows do not.
    const struct {
        const char* name;
        std::string address;
        quint16 port;
        std::function<void(StandInSite&)> set;
        bool waits;
    } rows[] = {
        {"no route", "http://192.0.2.1" + path, 80, {}, true},
        {"name not found", "http://nothing.invalid" + path, 80, {}, true},
        {"refused", "http://127.0.0.1" + path, closedPort(), {}, true},
        {"connect timed out",
         std::string("http://") + DeadAddress::Address + path,
         dead.port(),
         {},
         true},
        {"reset before the head", onSite, site.port(),
         [](StandInSite& s) { s.pageDelivery.resetInHeadAfter = 0; }, true},
        {"reset inside the head", onSite, site.port(),
         [](StandInSite& s) { s.pageDelivery.resetInHeadAfter = 20; }, true},
        {"not found", onSite, site.port(), [](StandInSite& s) { s.setPageStatus(404); }, false},
        {"forbidden", onSite, site.port(), [](StandInSite& s) { s.setPageStatus(403); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The site goes back to plain delivery and status 200 before a row applies its own change,
        // so rows do not leak into one another.
        site.pageDelivery = {};
        site.setPageStatus(200);
        if (row.set)
            row.set(site);
        SteadyWaitClock clock;
        Reachability desktop;
        // A fresh clock, wait, socket and fetcher for each row keep one row's waiting from
        // carrying into the next.
        NetworkWait wait{clock, desktop, {milliseconds(20), milliseconds(50), milliseconds(300)}};
        // These are positional limits in the order of SystemTcpSocket's connect and silence
        // fields: 500 ms to connect and 2000 ms of silence.
        SystemTcpSocket socket{{milliseconds(500), milliseconds(2000)}};
        socket.setHostAddresses({{"www.youtube.com", {"127.0.0.1"}}});
        WexwsHTTP fetcher{socket, wait};
        fetcher.setRemotePort(std::to_string(row.port));
        FetchLog log{fetcher};
        int waits = 0;
        QObject::connect(&fetcher, &WexwsHTTP::waitingForNetwork, &fetcher,
                         [&](const std::string&, std::int64_t) { ++waits; });

        fetcher.geturl(row.address);
        // A row ends at its first error event, and both the wait count and the error count are
        // checked then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return has(log.events, "error "); }, Patience));

        EXPECT_EQ(waits > 0, row.waits) << ::testing::PrintToString(log.events);
        // A fetch that gave up says why once, as any failed fetch does.
        EXPECT_EQ(std::count_if(log.events.begin(), log.events.end(),
                                [](const std::string& e) { return e.starts_with("error "); }),
                  1);
        // There is no fixture here, so the shared accumulator is cleared by hand after each row.
        processTextAccumulator().ResetText();
    }
}

// The page waits on a clock that never moves: only the desktop's word brings the next try, and a
// stopped wait brings none.
TEST(PageOfUnreachedSite, AsksAgainWhenTheNetworkIsBackUnlessStopped)
{
    FakeWaitClock clock;
    FakeReachability desktop;
    NetworkWait wait{clock, desktop};
    SystemTcpSocket socket;
    socket.setHostAddresses({{"www.youtube.com", {"127.0.0.1"}}});
    WexwsHTTP fetcher{socket, wait};
    const quint16 port = closedPort();
    fetcher.setRemotePort(std::to_string(port));
    FetchLog log{fetcher};
    std::vector<std::int64_t> nextTries;
    QObject::connect(
        &fetcher, &WexwsHTTP::waitingForNetwork, &fetcher,
        [&](const std::string&, std::int64_t nextTryMs) { nextTries.push_back(nextTryMs); });

    fetcher.geturl("http://www.youtube.com/watch?v=song");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !nextTries.empty(); }, Patience));
    // The first try is refused, and the fetcher reports 1000 ms until its next try.
    EXPECT_EQ(nextTries, std::vector<std::int64_t>{1000});
    // The site starts listening on the refused port and the network comes back only after
    // stopWaiting, so any request the site then saw would come from the stopped wait.
    fetcher.stopWaiting();
    StandInSite site;
    ASSERT_TRUE(site.listen(port));
    site.addPage("song", "Song");
    desktop.sayNetworkBack();
    QTest::qWait(300);
    EXPECT_TRUE(site.requests().empty()) << "a stopped wait asked again";

    // A fresh geturl after stopping still works and fetches the page from the site that is now
    // listening.
    fetcher.geturl("http://www.youtube.com/watch?v=song");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.ended(); }, Patience));
    EXPECT_EQ(log.events.back(), "complete");
    EXPECT_NE(fetcher.filedata.find("Song"), std::string::npos);
    // The shared accumulator is cleared by hand, since this test has no fixture.
    processTextAccumulator().ResetText();
}

} // namespace
} // namespace drevolk::test
