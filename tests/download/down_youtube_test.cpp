// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "download/scripted_async_read.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace drevolk::test {
namespace {

using Log = std::vector<std::string>;

// The scripted facility only logs this address; nothing is contacted.
const std::string Address = "http://127.0.0.1/get_video.php?video_id=v";

// A download manager on a scripted facility; the facility's calls and the manager's events share
// one log, so their order shows.
struct Harness {
    // recordEvents appends the manager's events to the same log the facility writes its calls to.
    Harness() { recordEvents(downloader, log); }

    Log log;
    // Members are built in declaration order, so `log` exists before the facility and the manager
    // that write to it.
    ScriptedAsyncRead facility{log};
    RecordingMessageBox messages;
    // Declared after the facility and message box it uses, so it is destroyed before them. Its
    // destructor's cancels therefore still reach a live facility and log.
    DownYouTube downloader{facility, messages};
    // Declared before a, b and c, which are initialized from it.
    TempFolder folder;
    const std::string a = folder.file("a.flv");
    const std::string b = folder.file("b.flv");
    const std::string c = folder.file("c.flv");
};

TEST(DownYouTube, OneSuccessfulReadRaisesEveryEventInOrder)
{
    Harness h;
    // Captured from inside the DownloadComplete handler. It shows the read still tracked as
    // Pending while handlers run; it is dropped only afterwards.
    std::vector<std::uint8_t> statusSeenByHandler;
    QObject::connect(&h.downloader, &DownYouTube::DownloadComplete, &h.downloader,
                     [&] { statusSeenByHandler = h.downloader.DownStatus(); });

    h.downloader.BeginDownload(Address, h.a);
    // The lists start with an empty entry, and each started read adds one after it.
    EXPECT_EQ(h.downloader.SaveFiles(), (Log{"", h.a}));
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, DownYouTube::Pending}));

    // Status 11 and 2 log only a stage. Status 4 with a total logs progress, then the stage, then
    // progress again. Status 6 logs progress, then "Complete!".
    h.facility.progress(h.a, 11, 0, 0);
    h.facility.progress(h.a, 2, 0, 0);
    h.facility.progress(h.a, 4, 100, 1000);
    h.facility.progress(h.a, 5, 600, 1000);
    h.facility.progress(h.a, 6, 1000, 1000);
    // The completion writes the 1000 bytes, then cancels the finished read and raises all-complete
    // with an empty failure list.
    h.facility.complete(h.a, 6, std::string(1000, 'x'));

    EXPECT_EQ(h.log,
              (Log{"read " + Address + " " + h.a, "stage Attempting Connection",
                   "stage Connecting...", "progress 100/1000 " + h.a, "stage Beginning to Download",
                   "progress 100/1000 " + h.a, "progress 600/1000 " + h.a,
                   "progress 1000/1000 " + h.a, "stage Complete!", "stage Finalizing",
                   "complete 1000 " + h.a, "cancel " + h.a, "stage Cancelling", "all-complete()"}));
    EXPECT_EQ(contentOf(h.a), std::string(1000, 'x'));
    // Status as seen by the handler: still {0, Pending}, not yet reset.
    EXPECT_EQ(statusSeenByHandler, (std::vector<std::uint8_t>{0, DownYouTube::Pending}));
    // Once everything has ended, both lists are back to their single leading entry.
    EXPECT_EQ(h.downloader.SaveFiles(), Log{""});
    EXPECT_EQ(h.downloader.DownStatus().size(), 1u);
}

TEST(DownYouTube, TwoReadsOneFailingEndWithOneAllCompleteInEitherOrder)
{
    // Both orders must give exactly one all-complete, after the second completion.
    for (const bool failureFirst : {true, false}) {
        SCOPED_TRACE(failureFirst ? "failure first" : "success first");
        Harness h;
        h.downloader.BeginDownload(Address, h.a);
        h.downloader.BeginDownload(Address, h.b);
        // Drops the two "read" lines, so only the completions' effects are compared.
        h.log.clear();

        const Log failure{"cancel " + h.a, "error " + h.a};
        const Log success{"stage Finalizing", "complete 2 " + h.b};
        // After the last read ends, each read is cancelled in start order. The failure list reads
        // ",a": the failed name follows the leading empty entry.
        const Log end{"cancel " + h.a, "stage Cancelling", "cancel " + h.b, "stage Cancelling",
                      "all-complete(," + h.a + ")"};
        Log expected;
        if (failureFirst) {
            h.facility.complete(h.a, 0);
            h.facility.complete(h.b, 6, "ok");
            expected = failure;
            expected.insert(expected.end(), success.begin(), success.end());
        }
        else {
            h.facility.complete(h.b, 6, "ok");
            h.facility.complete(h.a, 0);
            expected = success;
            expected.insert(expected.end(), failure.begin(), failure.end());
        }
        expected.insert(expected.end(), end.begin(), end.end());
        EXPECT_EQ(h.log, expected);
    }
}

// Progress alone never ends a read: status stays Pending in every case, even for status 0.
TEST(DownYouTube, ProgressReportsRaiseTheEventsOfTheirStatus)
{
    struct Case {
        int status;
        std::int64_t read;
        std::int64_t max;
        Log expected;
    };
    // A bare name, because no case here writes a file.
    const std::string a = "a.flv";
    const std::vector<Case> cases = {
        {4, 0, 0, {"stage Beginning to Download", "progress 0/0 " + a}},
        {4,
         10,
         100,
         {"progress 10/100 " + a, "stage Beginning to Download", "progress 10/100 " + a}},
        {5, 10, 0, {}},
        {5, 10, 100, {"progress 10/100 " + a}},
        {0, 0, 0, {"stage Error!!", "cancel " + a}},
        {2, 0, 0, {"stage Connecting..."}},
        {6, 100, 100, {"progress 100/100 " + a, "stage Complete!"}},
        {11, 0, 0, {"stage Attempting Connection"}},
        {7, 5, 0, {}},
        {1, 5, 9, {"progress 5/9 " + a}},
    };
    // Each case gets a fresh harness with one read started and its "read" line cleared, so the log
    // holds only that report's events.
    for (const Case& each : cases) {
        SCOPED_TRACE("status " + std::to_string(each.status) + ", total " +
                     std::to_string(each.max));
        Harness h;
        h.downloader.BeginDownload(Address, a);
        h.log.clear();
        h.facility.progress(a, each.status, each.read, each.max);
        EXPECT_EQ(h.log, each.expected);
        EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, DownYouTube::Pending}));
    }
}

TEST(DownYouTube, CancelAllDownloadWithNothingTrackedRaisesNothing)
{
    Harness h;
    // Returns true and logs nothing, not even an all-complete.
    EXPECT_TRUE(h.downloader.CancelAllDownload());
    EXPECT_TRUE(h.log.empty());
}

TEST(DownYouTube, CancelAllDownloadVisitsEveryTrackedReadEndedOrNot)
{
    Harness h;
    for (const std::string& file : {h.a, h.b, h.c})
        h.downloader.BeginDownload(Address, file);
    // b's completion raises no all-complete because a and c are still pending.
    h.facility.complete(h.b, 6, "b");
    h.log.clear();

    EXPECT_TRUE(h.downloader.CancelAllDownload());

    // Every entry is cancelled, including b, which had already ended.
    EXPECT_EQ(h.log, (Log{"cancel " + h.a, "stage Cancelling", "cancel " + h.b, "stage Cancelling",
                          "cancel " + h.c, "stage Cancelling"}));
    EXPECT_EQ(h.downloader.SaveFiles(), Log{""});
    EXPECT_EQ(h.downloader.DownStatus().size(), 1u);
}

// Two reads under the same name get two entries, but each completion updates the first: 6, then 0.
// The second stays Pending, so no "all-" line appears.
TEST(DownYouTube, TwoReadsUnderOneNameShareTheFirstEntry)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    h.downloader.BeginDownload(Address, h.a);
    h.facility.complete(h.a, 6, "first");
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, 6, DownYouTube::Pending}));
    h.facility.complete(h.a, 0);
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, 0, DownYouTube::Pending}));
    EXPECT_EQ(std::count_if(h.log.begin(), h.log.end(),
                            [](const std::string& line) { return line.starts_with("all-"); }),
              0);
}

// A completion for a read never begun is still written out. With nothing tracked, the failure list
// is empty.
TEST(DownYouTube, CompletionWhenNothingIsTrackedStillEndsItsRead)
{
    Harness h;
    h.facility.complete(h.a, 6, "xyz");
    EXPECT_EQ(h.log, (Log{"stage Finalizing", "complete 3 " + h.a, "all-complete()"}));
    EXPECT_EQ(contentOf(h.a), "xyz");
}

TEST(DownYouTube, CompletionOfAnUntrackedNameLeavesTheTrackedReadsAlone)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    h.log.clear();
    // b fails and is cancelled, but a stays Pending and no all-complete follows.
    h.facility.complete(h.b, 0);
    EXPECT_EQ(h.log, (Log{"cancel " + h.b, "error " + h.b}));
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, DownYouTube::Pending}));
}

TEST(DownYouTube, KeepAllDownloadKeepsEveryTrackedReadWithoutAWord)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    h.downloader.BeginDownload(Address, h.b);
    h.log.clear();
    // Each read is kept in start order with no stage line, and the lists are cleared.
    EXPECT_TRUE(h.downloader.KeepAllDownload());
    EXPECT_EQ(h.log, (Log{"keep " + h.a, "keep " + h.b}));
    EXPECT_EQ(h.downloader.SaveFiles(), Log{""});

    h.downloader.BeginDownload(Address, h.a);
    h.downloader.BeginDownload(Address, h.b);
    // Keeping a fails, so the call returns false. The retry returns true, which shows the lists
    // were cleared even after the failure.
    h.facility.unkeepable = {h.a};
    EXPECT_FALSE(h.downloader.KeepAllDownload()) << "bytes that could not be kept";
    EXPECT_TRUE(h.downloader.KeepAllDownload()) << "nothing left to keep";
}

TEST(DownYouTube, AReadWaitingForTheNetworkSaysSoAndNothingElse)
{
    Harness h;
    std::vector<std::string> waits;
    QObject::connect(&h.downloader, &DownYouTube::DownloadWaiting, &h.downloader,
                     [&](const std::string& file, const std::string& reason, std::int64_t next) {
                         waits.push_back(file + "|" + reason + "|" + std::to_string(next));
                     });
    h.downloader.BeginDownload(Address, h.a);
    h.log.clear();
    AsyncProperty waiting{h.a, 600, 1000, ReadStatus::WaitingForNetwork, nullptr, "no route"};
    // Set apart from the other fields; it comes out as the third argument of DownloadWaiting.
    waiting.NextTryMs = 4000;
    emit h.facility.AsyncReadProgress(waiting);
    EXPECT_EQ(waits, Log{h.a + "|no route|4000"});
    EXPECT_EQ(h.log, Log{"waiting " + h.a + ": no route"});
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, DownYouTube::Pending}));
}

// Cancelling from inside the handler still cancels each read once and ends with one all-complete
// and an empty list.
TEST(DownYouTube, CancelAllDownloadFromInsideDownloadCompleteEndsWithAnEmptyList)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    h.downloader.BeginDownload(Address, h.b);
    QObject::connect(&h.downloader, &DownYouTube::DownloadComplete, &h.downloader,
                     [&] { EXPECT_TRUE(h.downloader.CancelAllDownload()); });
    h.log.clear();

    h.facility.complete(h.a, 6, "a");

    EXPECT_EQ(h.log,
              (Log{"stage Finalizing", "complete 1 " + h.a, "cancel " + h.a, "stage Cancelling",
                   "cancel " + h.b, "stage Cancelling", "all-complete()"}));
}

TEST(DownYouTube, ReadThatCannotStartShowsTheWarningAndIsNotTracked)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    // Set only after a has started, so only the next start is refused.
    h.facility.rejection = AsyncReadError{1, "Not an http or https address: nonsense"};

    h.downloader.BeginDownload("nonsense", h.b);

    ASSERT_EQ(h.messages.shown.size(), 1u);
    // The error's number 1 prefixes the text, and the lines are joined with "\r\n".
    EXPECT_EQ(h.messages.shown[0].text, "1:Error in call to BeginDownload().\r\n\r\n"
                                        "Error Description: Not an http or https address: "
                                        "nonsense");
    EXPECT_EQ(h.messages.shown[0].style, MessageStyle::Critical);
    EXPECT_EQ(h.messages.shown[0].title, "Warning");
    // The refused read adds no entry; only a follows the leading one.
    EXPECT_EQ(h.downloader.SaveFiles(), (Log{"", h.a}));
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, DownYouTube::Pending}));
}

TEST(DownYouTube, TrackingStopsAtItsLimitWithTheWarning)
{
    Harness h;
    // Every start up to the limit is accepted, even under one name.
    for (std::size_t i = 0; i < DownYouTube::MaxTrackedReads; ++i)
        h.downloader.BeginDownload(Address, h.a);
    EXPECT_TRUE(h.messages.shown.empty());
    h.log.clear();

    h.downloader.BeginDownload(Address, h.b);

    EXPECT_TRUE(h.log.empty()) << "no read may start past the limit";
    ASSERT_EQ(h.messages.shown.size(), 1u);
    // The refusal past the limit uses number 6.
    EXPECT_EQ(h.messages.shown[0].text, "6:Error in call to BeginDownload().\r\n\r\n"
                                        "Error Description: Too many downloads tracked at once");
    // Limit plus one, for the leading empty entry.
    EXPECT_EQ(h.downloader.SaveFiles().size(), DownYouTube::MaxTrackedReads + 1);
}

TEST(DownYouTube, FileThatCannotBeWrittenIsAFailedDownload)
{
    Harness h;
    const std::string unwritable = h.folder.file("missing/a.flv");
    // Its folder does not exist, so the file cannot be created when the read completes.
    h.downloader.BeginDownload(Address, unwritable);
    h.downloader.BeginDownload(Address, h.b);
    h.log.clear();

    h.facility.complete(unwritable, 6, "lost");
    // A completion with status 6 whose file cannot be written counts as an error, and its entry
    // becomes 0.
    EXPECT_EQ(h.log, (Log{"stage Finalizing", "error " + unwritable}));
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, 0, DownYouTube::Pending}));

    h.log.clear();
    // A whole property: status 6 but no body (nullptr), which also ends in an error. Now that
    // every read has ended, both failed names are listed.
    h.facility.complete({h.b, 2, 2, 6, nullptr, {}});
    EXPECT_EQ(h.log, (Log{"stage Finalizing", "error " + h.b, "cancel " + unwritable,
                          "stage Cancelling", "cancel " + h.b, "stage Cancelling",
                          "all-complete(," + unwritable + "," + h.b + ")"}));
}

TEST(DownYouTube, DownloadErrorSaysWhy)
{
    Harness h;
    Log details;
    QObject::connect(
        &h.downloader, &DownYouTube::DownloadError, &h.downloader,
        [&](const std::string&, const std::string& detail) { details.push_back(detail); });
    const std::string unwritable = h.folder.file("missing/a.flv");
    h.downloader.BeginDownload(Address, h.a);
    h.downloader.BeginDownload(Address, unwritable);

    h.facility.complete({h.a, 10, 0, 0, nullptr, "HTTP status 404 Not Found"});
    h.facility.complete(unwritable, 6, "lost");

    // The failure's own detail is passed through: the facility's text for the 404, and the write
    // error's text for the file.
    EXPECT_EQ(details,
              (Log{"HTTP status 404 Not Found", "Cannot save the file: Input/output error"}))
        << "the scripted file reports an input/output error";
}

TEST(DownYouTube, UnusualEndStatusKeepsTheSetOpenUntilCancelled)
{
    Harness h;
    h.downloader.BeginDownload(Address, h.a);
    h.log.clear();
    // Status 3 logs nothing and leaves the entry at 3, not Pending, so no all-complete comes.
    h.facility.complete(h.a, 3);
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.downloader.DownStatus(), (std::vector<std::uint8_t>{0, 3}));
}

TEST(DownYouTube, DestructionCancelsWhatIsStillTracked)
{
    Log log;
    ScriptedAsyncRead facility(log);
    RecordingMessageBox messages;
    {
        // A manager that never tracked a read calls nothing on destruction.
        DownYouTube idle(facility, messages);
    }
    EXPECT_TRUE(log.empty());
    {
        DownYouTube busy(facility, messages);
        // Connected after construction; the cleared log then holds only what destruction does.
        recordEvents(busy, log);
        busy.BeginDownload(Address, "a.flv");
        busy.BeginDownload(Address, "b.flv");
        log.clear();
    }
    EXPECT_EQ(log, (Log{"cancel a.flv", "stage Cancelling", "cancel b.flv", "stage Cancelling"}));
}

TEST(DownYouTube, SizeSnapsBackTo32By32)
{
    Harness h;
    EXPECT_EQ(h.downloader.size(), QSize(32, 32));
    // Any asked size, including zero and negative ones, ends up as 32x32.
    for (const QSize& asked : {QSize(100, 50), QSize(0, 0), QSize(-1, 7)}) {
        h.downloader.resize(asked);
        EXPECT_EQ(h.downloader.size(), QSize(32, 32));
    }
}

} // namespace
} // namespace drevolk::test
