// SPDX-License-Identifier: GPL-3.0-or-later
// The download manager on the real read facility, against the stand-in site on loopback.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "download/quick_limits.h"
#include "fixtures/standin_site.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace drevolk::test {
namespace {

using Log = std::vector<std::string>;

// Cap in milliseconds, sixty seconds, on every qWaitFor below; it only bounds a hung run.
constexpr int Patience = 60000;

// Whether `wanted` appears in `log` in its order, other lines between.
bool inOrder(const Log& log, const Log& wanted)
{
    // Each wanted line is searched from just past the previous match, so lines out of order fail.
    // For example, log {a, x, b} holds {a, b} but not {b, a}.
    auto at = log.begin();
    for (const std::string& line : wanted) {
        at = std::find(at, log.end(), line);
        if (at == log.end())
            return false;
        ++at;
    }
    return true;
}

bool startsAny(const Log& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

// Members are built in declaration order, so site and facility exist before downloader, which
// takes facility by reference. They are destroyed in reverse order, downloader first.
class SiteDownload : public ::testing::Test {
protected:
    // The site must be listening before any address is built. Every downloader event goes into
    // log, and each DownloadError detail goes into details, so tests can check the failure text
    // apart from the event line.
    void SetUp() override
    {
        ASSERT_TRUE(site.listen());
        recordEvents(downloader, log);
        QObject::connect(
            &downloader, &DownYouTube::DownloadError, &downloader,
            [this](const std::string&, const std::string& detail) { details.push_back(detail); });
    }

    // The id picks a video registered earlier with addGeneratedVideo.
    std::string videoAddress(const std::string& id) const
    {
        return site.address("/get_video.php?video_id=" + id + "&t=token");
    }

    // Runs the event loop until some log line starts with prefix; returns false after Patience.
    bool waitForLine(const std::string& prefix)
    {
        return QTest::qWaitFor([&] { return startsAny(log, prefix); }, Patience);
    }

    // A failed ASSERT here leaves only this helper, not the calling test.
    void downloadToEnd(const std::string& url, const std::string& target)
    {
        downloader.BeginDownload(url, target);
        ASSERT_TRUE(waitForLine("all-complete")) << ::testing::PrintToString(log);
    }

    Log log;
    // What each DownloadError said about the failure.
    Log details;
    StandInSite site;
    CurlAsyncRead facility{quickLimits()};
    RecordingMessageBox messages;
    DownYouTube downloader{facility, messages};
    TempFolder folder;
    const std::string file = folder.file("a.flv");
};

// Each case sets how the site delivers the body: with or without a length line, after a redirect,
// in given pieces, or empty. It also sets whether a longer file already sits at the target. Every
// case must end with exactly the generated bytes and only a.flv in the folder.
TEST_F(SiteDownload, SavesExactlyTheBytesSent)
{
    struct Case {
        const char* name;
        std::int64_t size;
        std::function<void(Delivery&)> deliver;
        std::string existing;
    };
    const std::vector<Case> cases = {
        {"announced length", 3 * 1024 * 1024 + 17, [](Delivery&) {}, {}},
        {"over a longer file", 1024 * 1024, [](Delivery&) {}, std::string(4 * 1024 * 1024, 'o')},
        {"redirected first", 200000, [](Delivery& d) { d.redirectFirst = true; }, {}},
        {"small arrivals",
         50000,
         [](Delivery& d) {
             d.pieces = {0, 1, 7, 1000};
         },
         {}},
        {"empty body", 0, [](Delivery&) {}, {}},
        {"no length line", 3 * 1024 * 1024 + 17, [](Delivery& d) { d.lengthLine = false; }, {}},
        {"no length line, redirected first, small arrivals",
         50000,
         [](Delivery& d) {
             d.lengthLine = false;
             d.redirectFirst = true;
             d.pieces = {0, 1, 7, 1000};
         },
         {}},
        {"no length line, empty body", 0, [](Delivery& d) { d.lengthLine = false; }, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        log.clear();
        // Emptying and recreating the folder each round means entriesOf sees only this round's
        // file. It also means no staged or kept leftover from an earlier case can be taken up.
        QDir(QString::fromStdString(folder.path())).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder.path()));
        if (!each.existing.empty())
            writeFile(file, each.existing);
        // Delivery settings are reset to defaults first; otherwise one case's tweaks would carry
        // into the next.
        site.videoDelivery = {};
        each.deliver(site.videoDelivery);
        site.addGeneratedVideo("v", each.size);

        downloadToEnd(videoAddress("v"), file);

        const std::string size = std::to_string(each.size);
        // The whole stage sequence, from connecting through finalizing to the closing all-complete
        // line, must appear in this order; other lines may sit between.
        EXPECT_TRUE(
            inOrder(log, {"stage Connecting...", "stage Attempting Connection",
                          "stage Beginning to Download", "stage Complete!", "stage Finalizing",
                          "complete " + size + " " + file, "stage Cancelling", "all-complete()"}))
            << ::testing::PrintToString(log);
        // An empty body has no full-count progress line to require, so this check applies only
        // when size is above zero.
        if (each.size > 0) {
            EXPECT_TRUE(
                inOrder(log, {"progress " + size + "/" + size + " " + file, "stage Complete!"}));
        }
        EXPECT_FALSE(startsAny(log, "error"));
        const std::string saved = contentOf(file);
        EXPECT_EQ(saved.size(), static_cast<std::size_t>(each.size));
        // The saved bytes must equal the generated content from offset 0, byte for byte.
        EXPECT_TRUE(saved == generatedContent(0, static_cast<std::size_t>(each.size)));
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("a.flv")});
    }
}

// The first download is left running while the second is driven to its end. The single "all-" line
// must come last, after both have finished, and each file must hold its own video.
TEST_F(SiteDownload, TwoReadsAtOnceEndTogether)
{
    site.addGeneratedVideo("one", 500000);
    site.addGeneratedVideo("two", 700000);
    const std::string other = folder.file("b.flv");
    downloader.BeginDownload(videoAddress("one"), file);
    downloadToEnd(videoAddress("two"), other);

    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.starts_with("all-"); }),
              1);
    EXPECT_EQ(log.back(), "all-complete()");
    EXPECT_TRUE(contentOf(file) == generatedContent(0, 500000));
    EXPECT_TRUE(contentOf(other) == generatedContent(0, 700000));
}

// Uses a separate CurlAsyncRead, without the downloader, to see its raw reports. With no length
// line, every report before EndDownloadData has BytesMax 0, and only the final report gives the
// total, 300000.
TEST_F(SiteDownload, BodyWithoutALengthIsReportedWithoutATotal)
{
    site.videoDelivery.lengthLine = false;
    site.videoDelivery.pieces = {0, 1000, 20000};
    site.addGeneratedVideo("v", 300000);
    CurlAsyncRead reads(quickLimits());
    std::vector<AsyncProperty> reports;
    std::optional<AsyncProperty> end;
    QObject::connect(&reads, &CurlAsyncRead::AsyncReadProgress, &reads,
                     [&](const AsyncProperty& property) {
                         reports.push_back(property);
                         // As a modal box would: later bytes arrive inside this report.
                         if (property.StatusCode == ReadStatus::BeginDownloadData)
                             QTest::qWait(300);
                     });
    QObject::connect(&reads, &CurlAsyncRead::AsyncReadComplete, &reads,
                     [&](const AsyncProperty& property) { end = property; });

    ASSERT_FALSE(reads.AsyncRead(videoAddress("v"), file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return end.has_value(); }, Patience));

    ASSERT_EQ(end->StatusCode, ReadStatus::EndDownloadData) << end->Description;
    std::vector<int> statuses;
    std::int64_t before = 0;
    // Runs of equal statuses collapse into one entry for the sequence check. BytesRead must never
    // shrink from one report to the next.
    for (const AsyncProperty& report : reports) {
        if (statuses.empty() || report.StatusCode != statuses.back())
            statuses.push_back(report.StatusCode);
        EXPECT_EQ(report.BytesMax, report.StatusCode == ReadStatus::EndDownloadData ? 300000 : 0);
        EXPECT_GE(report.BytesRead, before);
        before = report.BytesRead;
    }
    EXPECT_EQ(statuses,
              (std::vector<int>{ReadStatus::Connecting, ReadStatus::SendingRequest,
                                ReadStatus::BeginDownloadData, ReadStatus::DownloadingData,
                                ReadStatus::EndDownloadData}));
    EXPECT_EQ(end->BytesRead, 300000);
    // commit returns an error_code, so false here means the write succeeded.
    EXPECT_FALSE(end->Value->commit(file));
    EXPECT_TRUE(contentOf(file) == generatedContent(0, 300000));
}

TEST_F(SiteDownload, CancelAtAnyStageEndsSilentlyAndLeavesNoFile)
{
    struct Case {
        const char* name;
        std::function<void(Delivery&)> deliver;
        // The line after which to cancel; empty: at once.
        std::string cancelAfter;
    };
    const std::vector<Case> cases = {
        {"before connecting", [](Delivery&) {}, {}},
        {"request sent, no answer", [](Delivery& d) { d.silent = true; },
         "stage Attempting Connection"},
        {"mid-body", [](Delivery& d) { d.bytesPerSecond = 256 * 1024; },
         "stage Beginning to Download"},
        {"mid-body, no length line",
         [](Delivery& d) {
             d.lengthLine = false;
             d.bytesPerSecond = 256 * 1024;
         },
         "stage Beginning to Download"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        log.clear();
        site.videoDelivery = {};
        each.deliver(site.videoDelivery);
        site.addGeneratedVideo("v", 4 * 1024 * 1024);

        downloader.BeginDownload(videoAddress("v"), file);
        // An empty cancelAfter cancels straight after BeginDownload, before the event loop has
        // run.
        if (!each.cancelAfter.empty()) {
            ASSERT_TRUE(waitForLine(each.cancelAfter));
        }
        // Clearing the log just before the cancel leaves only what the cancel itself produces.
        log.clear();
        EXPECT_TRUE(downloader.CancelAllDownload());
        // Nothing may follow a cancel; give a late report every chance to show.
        QTest::qWait(500);

        // The downloader's own Cancelling stage is the only line allowed. No progress, error or
        // completion may follow, and no file, staged or final, may remain.
        EXPECT_EQ(log, Log{"stage Cancelling"});
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty())
            << entriesOf(folder.path()).join(u' ').toStdString();
    }
}

TEST_F(SiteDownload, CancelledReadStaysSilent)
{
    for (const bool lengthLine : {true, false}) {
        SCOPED_TRACE(lengthLine ? "length line" : "no length line");
        site.videoDelivery = {};
        site.videoDelivery.lengthLine = lengthLine;
        site.videoDelivery.bytesPerSecond = 256 * 1024;
        site.addGeneratedVideo("v", 4 * 1024 * 1024);
        CurlAsyncRead reads(quickLimits());
        std::vector<int> statuses;
        QObject::connect(
            &reads, &CurlAsyncRead::AsyncReadProgress, &reads,
            [&](const AsyncProperty& property) { statuses.push_back(property.StatusCode); });
        QObject::connect(
            &reads, &CurlAsyncRead::AsyncReadComplete, &reads,
            [&](const AsyncProperty& property) { statuses.push_back(-property.StatusCode - 1); });

        ASSERT_FALSE(reads.AsyncRead(videoAddress("v"), file));
        // Waits until the body has begun arriving, so the cancel below hits a live transfer.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !statuses.empty() && statuses.back() == ReadStatus::BeginDownloadData; },
            Patience));
        statuses.clear();
        EXPECT_TRUE(reads.CancelAsyncRead(file));
        // The second cancel finds no read of that name left and reports false.
        EXPECT_FALSE(reads.CancelAsyncRead(file));
        QTest::qWait(500);

        EXPECT_TRUE(statuses.empty()) << ::testing::PrintToString(statuses);
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
    }
}

// For each status, the handler deletes the facility from inside its own progress report. The raw
// pointer is captured by value so the lambda still holds it, and destroyed keeps it from deleting
// twice. Afterwards nothing may be left in the folder.
TEST_F(SiteDownload, FacilityDestroyedFromInsideAReport)
{
    site.videoDelivery.bytesPerSecond = 512 * 1024;
    site.addGeneratedVideo("v", 4 * 1024 * 1024);
    for (const int status :
         {ReadStatus::Connecting, ReadStatus::BeginDownloadData, ReadStatus::DownloadingData}) {
        SCOPED_TRACE(status);
        auto* reads = new CurlAsyncRead(quickLimits());
        bool destroyed = false;
        QObject::connect(reads, &CurlAsyncRead::AsyncReadProgress, reads,
                         [&, reads, status](const AsyncProperty& property) {
                             if (property.StatusCode == status && !destroyed) {
                                 destroyed = true;
                                 delete reads;
                             }
                         });
        ASSERT_FALSE(reads->AsyncRead(videoAddress("v"), file));
        ASSERT_TRUE(QTest::qWaitFor([&] { return destroyed; }, Patience));
        QTest::qWait(200);
        EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
    }
}

// The cancel comes from inside the DownloadStage handler. The report being handled still finishes
// with its progress line, and nothing follows that. So exactly three lines start from "Beginning
// to Download": the stage itself, Cancelling, and that progress line.
TEST_F(SiteDownload, CancelFromInsideAReportStopsTheReadThere)
{
    site.videoDelivery.bytesPerSecond = 512 * 1024;
    site.addGeneratedVideo("v", 4 * 1024 * 1024);
    QObject::connect(&downloader, &DownYouTube::DownloadStage, &downloader,
                     [this](const std::string& stage) {
                         if (stage == "Beginning to Download")
                             downloader.CancelAllDownload();
                     });

    downloader.BeginDownload(videoAddress("v"), file);
    ASSERT_TRUE(waitForLine("stage Cancelling"));
    QTest::qWait(500);

    const auto begun = std::find(log.begin(), log.end(), "stage Beginning to Download");
    ASSERT_NE(begun, log.end());
    // The report being handled still ends as it would; nothing comes after it.
    ASSERT_EQ(log.end() - begun, 3) << ::testing::PrintToString(log);
    EXPECT_EQ(begun[1], "stage Cancelling");
    EXPECT_TRUE(begun[2].starts_with("progress "));
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
}

// A directory at the target name lets the request go out and fails at saving. A missing parent
// folder fails when the file is created, before any request. So the site sees exactly one request
// across both cases.
TEST_F(SiteDownload, FileThatCannotBeWrittenIsAFailedDownload)
{
    site.addGeneratedVideo("v", 100000);
    struct Case {
        const char* name;
        std::string target;
        std::string detail;
    };
    const std::string taken = folder.file("taken.flv");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(taken)));
    const std::vector<Case> cases = {
        {"a folder of that name", taken, "Cannot save the file: "},
        {"a missing folder", folder.file("missing/a.flv"), "Cannot create the file: "},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        log.clear();
        details.clear();
        downloader.BeginDownload(videoAddress("v"), each.target);
        // SaveFiles already lists the target after its leading empty entry, before the failure
        // arrives.
        EXPECT_EQ(downloader.SaveFiles(), (Log{"", each.target})) << "tracked before it fails";
        ASSERT_TRUE(waitForLine("all-complete"));

        EXPECT_TRUE(inOrder(log, {"error " + each.target, "all-complete(," + each.target + ")"}))
            << ::testing::PrintToString(log);
        ASSERT_EQ(details.size(), 1u);
        EXPECT_TRUE(details[0].starts_with(each.detail)) << details[0];
        EXPECT_FALSE(startsAny(log, "complete "));
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("taken.flv")});
        EXPECT_TRUE(entriesOf(taken).isEmpty());
    }
    EXPECT_EQ(site.requests().size(), 1u) << "only the folder that exists is worth a request";
}

TEST_F(SiteDownload, AddressTheFacilityRejectsShowsTheWarning)
{
    // Each address is refused synchronously. One Critical box titled Warning must show the given
    // text, nothing may be tracked beyond the leading empty entry, and no event may be logged.
    for (const std::string address : {"ftp://127.0.0.1/a.flv", "no address", "http://"}) {
        SCOPED_TRACE(address);
        messages.shown.clear();
        downloader.BeginDownload(address, file);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, "1:Error in call to BeginDownload().\r\n\r\n"
                                          "Error Description: Not an http or https address: " +
                                              address);
        EXPECT_EQ(messages.shown[0].title, "Warning");
        EXPECT_EQ(messages.shown[0].style, MessageStyle::Critical);
        EXPECT_EQ(downloader.SaveFiles(), Log{""});
    }
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace drevolk::test
