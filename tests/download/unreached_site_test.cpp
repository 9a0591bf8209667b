// SPDX-License-Identifier: GPL-3.0-or-later
// What waits for the network and what fails at once, on the real read facility. Runs in a network
// of its own where only loopback exists, so that an address beyond it has no route.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "download/quick_limits.h"
#include "fetch/dead_address.h"
#include "fixtures/standin_site.h"
#include "support/fake_wait_clock.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QTcpServer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Log = std::vector<std::string>;
using std::chrono::milliseconds;

// The longest any test here waits, in milliseconds, for the downloader to report "all-complete"
// before the test fails.
constexpr int Patience = 30000;
constexpr std::int64_t Size = 300000;

// True when some logged line starts with the prefix, so "waiting " + file matches however the line
// goes on. "complete " with its space does not match "all-complete", because that line starts with
// "all".
bool has(const Log& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

// A loopback port nothing listens on.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    // The server is destroyed on return, so the port it was given is left with no listener and a
    // connect to it is refused.
    return server.serverPort();
}

ReadLimits waitingBriefly()
{
    // The short connect limit lets the dead-address row give up after half a second rather than
    // wait out the kernel's retries. The cut network waits let the waiting rows reach their end
    // well inside Patience.
    ReadLimits limits = quickLimits();
    limits.connect = milliseconds(500);
    limits.networkWait = {milliseconds(20), milliseconds(50), milliseconds(300)};
    return limits;
}

// Every row must end with "all-complete". Only rows that could not reach the site, or lost the
// connection before a whole head, must log "waiting". Error statuses must fail without waiting,
// and a file cut halfway and changed must still complete.
TEST(UnreachedSite, OnlyAReadThatCouldNotReachTheSiteWaits)
{
    StandInSite site;
    ASSERT_TRUE(site.listen());
    DeadAddress dead;
    ASSERT_TRUE(dead.ready());
    const std::string path = "/get_video.php?video_id=v&t=token";
    enum class End { WaitsThenFails, FailsAtOnce, Completes };
    const struct {
        const char* name;
        std::string address;
        std::function<void(Delivery&)> deliver;
        int status;
        End end;
    } rows[] = {
        {"no route", "http://192.0.2.1" + path, {}, 200, End::WaitsThenFails},
        {"name not found", "http://nothing.invalid" + path, {}, 200, End::WaitsThenFails},
        {"refused",
         "http://127.0.0.1:" + std::to_string(closedPort()) + path,
         {},
         200,
         End::WaitsThenFails},
        {"connect timed out",
         "http://" + std::string(DeadAddress::Address) + ":" + std::to_string(dead.port()) + path,
         {},
         200,
         End::WaitsThenFails},
        {"reset before the head", site.address(path), [](Delivery& d) { d.resetInHeadAfter = 0; },
         200, End::WaitsThenFails},
        {"reset inside the head", site.address(path), [](Delivery& d) { d.resetInHeadAfter = 20; },
         200, End::WaitsThenFails},
        {"not found", site.address(path), {}, 404, End::FailsAtOnce},
        {"forbidden", site.address(path), {}, 403, End::FailsAtOnce},
        {"a file that changed after a cut", site.address(path),
         [](Delivery& d) {
             // The first response is cut halfway and later responses carry a different file, yet
             // the row expects the download to complete.
             d.resetHalfway = true;
             d.faultyResponses = 1;
             d.changesAfterFirst = true;
         },
         200, End::Completes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row so that one row's faults never carry into the next.
        site.videoDelivery = {};
        if (row.deliver)
            row.deliver(site.videoDelivery);
        site.addVideo("v", {BodySource::generated(Size), row.status});
        // A fresh facility, downloader, log and folder for each row, so no wait or partial file
        // survives from an earlier row.
        CurlAsyncRead facility{waitingBriefly()};
        RecordingMessageBox messages;
        DownYouTube downloader{facility, messages};
        Log log;
        recordEvents(downloader, log);
        TempFolder folder;
        const std::string file = folder.file("a.flv");

        downloader.BeginDownload(row.address, file);
        // An ASSERT, so a row that never ends stops the loop instead of letting later rows read a
        // stale log.
        ASSERT_TRUE(QTest::qWaitFor([&] { return has(log, "all-complete"); }, Patience));

        EXPECT_EQ(has(log, "waiting " + file), row.end == End::WaitsThenFails)
            << ::testing::PrintToString(log);
        // Only the changed-file row may log a completed file.
        EXPECT_EQ(has(log, "complete "), row.end == End::Completes)
            << ::testing::PrintToString(log);
        EXPECT_TRUE(messages.shown.empty());
        // A row that fails must leave no file, partial or whole, in its folder.
        if (row.end != End::Completes) {
            EXPECT_TRUE(entriesOf(folder.path()).isEmpty())
                << entriesOf(folder.path()).join(u' ').toStdString();
        }
    }
}

// The facility's clock never moves here: only the desktop's word brings the next try.
TEST(UnreachedSite, TriesAtOnceWhenTheNetworkIsBack)
{
    // The fake clock is never advanced, so the one-second wait can only end through the desktop's
    // word.
    FakeWaitClock clock;
    FakeReachability desktop;
    ReadLimits limits = quickLimits();
    // The program's own wait: a second away at first, given up only after an hour.
    limits.networkWait = WaitLimits{};
    CurlAsyncRead facility{limits, clock, desktop};
    RecordingMessageBox messages;
    DownYouTube downloader{facility, messages};
    Log log;
    recordEvents(downloader, log);
    std::vector<std::int64_t> nextTries;
    // Records each announced next try. A second entry would mean a retry was scheduled while the
    // clock stood still.
    QObject::connect(&downloader, &DownYouTube::DownloadWaiting, &downloader,
                     [&](const std::string&, const std::string&, std::int64_t nextTryMs) {
                         nextTries.push_back(nextTryMs);
                     });
    TempFolder folder;
    const std::string file = folder.file("a.flv");
    // The same port is used later by the site, so the port that refused the first try answers the
    // retry.
    const quint16 port = closedPort();

    downloader.BeginDownload(
        "http://127.0.0.1:" + std::to_string(port) + "/get_video.php?video_id=v&t=token", file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(log, "waiting"); }, Patience));
    // Exactly one wait, announced 1000 ms away, which is the default first wait.
    EXPECT_EQ(nextTries, std::vector<std::int64_t>{1000});
    // 200 ms of real time pass without a second wait being announced.
    QTest::qWait(200);
    EXPECT_EQ(nextTries.size(), 1u) << "a try before its time";

    StandInSite site;
    ASSERT_TRUE(site.listen(port));
    site.addGeneratedVideo("v", Size);
    // The clock still stands before the 1000 ms mark, so a download that completes from here on
    // was started by this word alone.
    desktop.sayNetworkBack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return has(log, "all-complete"); }, Patience));
    EXPECT_EQ(log.back(), "all-complete()");
    // The whole generated body, from offset 0 to Size, must be in the file.
    EXPECT_TRUE(contentOf(file) == generatedContent(0, Size));
}

} // namespace
} // namespace drevolk::test
