// SPDX-License-Identifier: GPL-3.0-or-later
// Every framing and fault of a download, over a real socket to the stand-in site: what the user is
// told, what the folder holds afterwards, and how many requests the server saw.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "download/quick_limits.h"
#include "fixtures/standin_site.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTest>
#include <arpa/inet.h>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace drevolk::test {
namespace {

// Milliseconds allowed for a whole download, including its retries.
constexpr int Patience = 60000;
constexpr std::int64_t Size = 1000000;

QByteArray sha256(const std::string& bytes)
{
    // Files are compared by hash, so a mismatch prints two short digests instead of a megabyte.
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256);
}

// A port on loopback where nobody listens.
quint16 refusedPort()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // The server is destroyed on return, so the port it held is left with nobody listening.
    return closed.serverPort();
}

// An address that takes no connection and refuses none: a listener whose queue is full, so the
// kernel drops every further SYN, as a dead host would.
class DeadAddress {
public:
    DeadAddress(const char* address, quint16 port)
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &where.sin_addr);
        // The listener binds the given address and port with a backlog of 0 and never accepts.
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // `ready_` is true only if both bind and listen succeeded.
        ready_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
                 ::listen(listener_, 0) == 0;
        // Three non-blocking connects fill the queue. Further SYNs to the address get neither an
        // accept nor a refusal.
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where);
        }
    }
    // Closing the fillers and the listener releases the address for later tests.
    ~DeadAddress()
    {
        for (const int filler : fillers_)
            ::close(filler);
        ::close(listener_);
    }
    bool ready() const { return ready_; }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    bool ready_ = false;
};

// Watches the facility's reports of one read: one sequence, 2, 11 and 4 once each and in order,
// progress going back only when the server sent the file again from its start.
struct ReportCheck {
    // The connecting, sending and first-data statuses, in the order they came.
    std::vector<int> firsts;
    // How many times BytesRead went down, that is, how often the read started the file again.
    int restarts = 0;
    std::int64_t last = 0;
    std::string fault;

    void take(const AsyncProperty& report)
    {
        const int status = report.StatusCode;
        // Only these three statuses are recorded. Every report still feeds the restart count
        // below.
        if (status == ReadStatus::Connecting || status == ReadStatus::SendingRequest ||
            status == ReadStatus::BeginDownloadData)
            firsts.push_back(status);
        // A drop in BytesRead, such as 500,000 followed by 100,000, counts as one restart.
        if (report.BytesRead < last)
            ++restarts;
        last = report.BytesRead;
    }
};

struct Row {
    const char* name;
    // Sets up the site, delivery and limits for the row and returns the address to download.
    std::function<std::string(StandInSite&, Delivery&, ReadLimits&)> prepare;
    // Empty: the download succeeds and the file holds the video.
    std::string reason;
    // How many requests the site must see during the row.
    std::size_t requests;
    // How many times progress is expected to go back.
    int restarts = 0;
    // What each request asked for (see asked()), " | " between them; empty: not looked at.
    std::string asks = {};
    // The file is kept as it reads after it changed on the site.
    bool changed = false;
};

// "whole", "range" or "range if VALIDATOR": what a request asked for.
std::string asked(const std::string& request)
{
    // Reads a header's value. The leading "\r\n" anchors the match to a header line, and the +4
    // skips that "\r\n" and the ": ".
    const auto valueOf = [&](const std::string& name) {
        const auto at = request.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return std::string();
        const auto start = at + name.size() + 4;
        return request.substr(start, request.find("\r\n", start) - start);
    };
    if (valueOf("Range").empty())
        return "whole";
    const std::string ifRange = valueOf("If-Range");
    // An If-Range value shows up in the text, as in "range if \"v-1000000\"".
    return ifRange.empty() ? "range" : "range if " + ifRange;
}

// An orderly close half way, the first time only: the client then holds exactly the bytes sent.
// Paced, so that a file that starts over shows in the reports.
void cutHalfwayOnce(Delivery& d)
{
    // 500,000 bytes are sent in 100,000-byte pieces 10 ms apart, then the connection is closed;
    // only the first answer is cut.
    d.cutAfter = Size / 2;
    d.faultyResponses = 1;
    d.pieces = {100000};
    d.pauseMs = 10;
}

std::string video(StandInSite& site)
{
    return site.address("/get_video.php?video_id=v&t=token");
}

class ReadFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(site.listen()); }

    void run(const Row& row)
    {
        SCOPED_TRACE(row.name);
        StandInSite& s = site;
        s.videoDelivery = {};
        // Each row restores the default delivery and video, because rows share one site across the
        // loop.
        s.addGeneratedVideo("v", Size);
        // The site's request list keeps growing across rows, so counts are taken from this point.
        const auto before = s.requests().size();
        ReadLimits limits = quickLimits();
        // `prepare` runs before `facility` is built, so a row's changes to `limits` take effect.
        const std::string url = row.prepare(s, s.videoDelivery, limits);
        TempFolder folder;
        const std::string file = folder.file("a.flv");
        // A success must replace "old"; a failure must leave it as it was.
        writeFile(file, "old");

        CurlAsyncRead facility(limits);
        RecordingMessageBox messages;
        DownYouTube downloader(facility, messages);
        std::vector<std::string> log, reasons;
        recordEvents(downloader, log);
        QObject::connect(
            &downloader, &DownYouTube::DownloadError, &downloader,
            [&](const std::string&, const std::string& why) { reasons.push_back(why); });
        ReportCheck check;
        QObject::connect(&facility, &AsyncReadFacility::AsyncReadProgress, &facility,
                         [&](const AsyncProperty& report) { check.take(report); });
        downloader.BeginDownload(url, file);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !log.empty() && log.back().starts_with("all-complete"); }, Patience));

        if (row.reason.empty()) {
            EXPECT_TRUE(reasons.empty()) << ::testing::PrintToString(reasons);
            EXPECT_EQ(log.back(), "all-complete()");
            const std::string saved = contentOf(file);
            EXPECT_EQ(saved.size(), static_cast<std::size_t>(Size));
            // `changed` rows expect the content the site serves after the change.
            EXPECT_EQ(sha256(saved), sha256(generatedContent(row.changed ? 1 : 0, Size)));
        }
        else {
            ASSERT_EQ(reasons.size(), 1u);
            // Only the prefix is compared, so a row may leave the end of the message open.
            EXPECT_TRUE(reasons[0].starts_with(row.reason)) << reasons[0];
            EXPECT_EQ(log.back(), "all-complete(," + file + ")");
            EXPECT_EQ(contentOf(file), "old");
        }
        // In both outcomes the folder may hold only the target file; no partial or note file may
        // remain.
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("a.flv")});
        EXPECT_EQ(s.requests().size() - before, row.requests);
        if (!row.asks.empty()) {
            std::string asks;
            // Joins what each new request asked for, as "whole | range if ...".
            for (auto at = before; at < s.requests().size(); ++at)
                asks += (at == before ? "" : " | ") + asked(s.requests()[at]);
            EXPECT_EQ(asks, row.asks);
        }
        // 4 is missing only when no body byte ever came.
        std::vector<int> expected = {ReadStatus::Connecting, ReadStatus::SendingRequest,
                                     ReadStatus::BeginDownloadData};
        // Keeps at most the first three statuses, then trims the expected list to the same length.
        // A read that failed before any body byte is compared only on the statuses it got.
        check.firsts.resize(std::min(check.firsts.size(), expected.size()));
        expected.resize(check.firsts.size());
        EXPECT_EQ(check.firsts, expected);
        EXPECT_EQ(check.restarts, row.restarts);
        // Cuts the facility's connections, so no report reaches `check`, `log` or `reasons` once
        // those locals, declared after `facility`, are gone.
        facility.disconnect();
    }

    StandInSite site;
};

TEST_F(ReadFaults, EachFramingAndFaultEndsAsItShould)
{
    using D = Delivery;
    // The strong validator the site is expected to give for video v of 1,000,000 bytes.
    const std::string sameVersion = "range if \"v-1000000\"";
    const auto with = [](std::function<void(D&)> set) {
        return [set](StandInSite& s, D& d, ReadLimits&) {
            set(d);
            return video(s);
        };
    };
    const std::vector<Row> rows = {
        {"whole by length", with([](D&) {}), "", 1},
        {"whole by chunks", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             d.pieces = {0, 1000, 30000};
         }),
         "", 1},
        {"whole by an orderly close", with([](D& d) { d.lengthLine = false; }), "", 1},
        {"short by length, every time, ranges unknown", with([](D& d) {
             // Each answer stops at 600,000 of 1,000,000 bytes, 400,000 short. With ranges
             // ignored, every retry restarts the file, which gives four restarts across five
             // requests.
             d.cutAfter = 600000;
             d.ignoreRanges = true;
             d.pieces = {100000};
             d.pauseMs = 10;
         }),
         "The server closed the connection 400,000 bytes short", 5, 4},
        {"short by length once, resumed", with([](D& d) {
             // Only the first answer is cut; the second request asks for the rest and completes.
             d.cutAfter = 600000;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"chunked, cut inside a chunk, resumed", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             d.pieces = {10000};
             // 505,000 lies inside a 10,000-byte chunk, since 505,000 = 50 × 10,000 + 5,000.
             d.cutAfter = 505000;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"chunked, cut between chunks, resumed", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             d.pieces = {10000};
             // 500,000 falls exactly on a chunk boundary.
             d.cutAfter = 500000;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"chunked, cut before the last chunk, the rest found empty", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             // All 1,000,000 bytes are sent but the closing chunk is not; the retry from byte
             // 1,000,000 finds nothing left.
             d.cutAfter = Size;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"chunked, cut every time, ranges unknown", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             d.pieces = {10000};
             d.pauseMs = 2;
             d.cutAfter = 505000;
             d.ignoreRanges = true;
         }),
         "The server closed the connection after 505,000 bytes, before the end of the file", 5, 4},
        {"reset at 10 %, resumed", with([](D& d) {
             // The reset comes after 100,000 bytes; one faulty answer means the second request
             // completes.
             d.resetAfter = Size / 10;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"reset at 50 %, resumed", with([](D& d) {
             d.resetAfter = Size / 2;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"reset at 90 %, resumed", with([](D& d) {
             d.resetAfter = Size * 9 / 10;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"reset at 10 % every time", with([](D& d) { d.resetAfter = Size / 10; }),
         "Connection reset after ", 5},
        {"reset at 50 %, ranges unknown: the 200 starts the file again", with([](D& d) {
             // The site answers the resume with a 200 from byte 0, so progress goes back once.
             d.resetAfter = Size / 2;
             d.faultyResponses = 1;
             d.ignoreRanges = true;
             d.pieces = {100000};
             d.pauseMs = 10;
         }),
         "", 2, 1},
        {"silence mid-body, resumed", with([](D& d) {
             // The site stops sending after 300,000 bytes. The 1.5 s silence limit from
             // quickLimits ends that try, and the retry resumes.
             d.stallAfter = 300000;
             d.faultyResponses = 1;
         }),
         "", 2},
        {"silence before any byte", with([](D& d) { d.silent = true; }),
         "No data from the server for 1.5 s", 1},
        {"a header block that never ends", with([](D& d) {
             d.endlessHead = true;
             d.pauseMs = 5;
         }),
         "The server's header block does not end", 1},
        {"a length line with chunked framing", with([](D& d) { d.chunked = true; }),
         "The server sent both a length and chunked framing", 1},
        {"404 with a body",
         [](StandInSite& s, D&, ReadLimits&) {
             s.setVideoStatus(404);
             return video(s);
         },
         "HTTP status 404 Not Found", 1},
        {"500 with a body",
         [](StandInSite& s, D&, ReadLimits&) {
             s.setVideoStatus(500);
             return video(s);
         },
         "HTTP status 500 Internal Server Error", 1},
        {"reset right after the header, taken up again", with([](D& d) {
             // A reset before any body byte leaves nothing to resume, so the retry asks for the
             // whole file again.
             d.resetAfter = 0;
             d.faultyResponses = 1;
         }),
         "", 2, 0, "whole | whole"},
        {"reset right after the header every time", with([](D& d) { d.resetAfter = 0; }),
         "Connection reset before any data", 5, 0, "whole | whole | whole | whole | whole"},
        {"a 206 that ends early, taken up again", with([](D& d) {
             // The first answer stops at 500,000; each 206 then carries only 100 bytes. In the
             // failing row, four ranges reach 500,000 + 4 × 100 = 500,400.
             d.cutAfter = Size / 2;
             d.rangeBytes = 100;
             d.faultyResponses = 2;
         }),
         "", 3, 0, "whole | " + sameVersion + " | " + sameVersion},
        {"a 206 that ends early every time", with([](D& d) {
             d.cutAfter = Size / 2;
             d.rangeBytes = 100;
         }),
         "The server's answer ended at byte 500,400 of 1,000,000", 5},
        {"a 206 one byte short of the total, taken up again", with([](D& d) {
             d.cutAfter = Size / 2;
             // The range answer stops at 999,999, one byte before the total, so a third request
             // fetches the last byte.
             d.rangeBytes = Size / 2 - 1;
             d.faultyResponses = 2;
         }),
         "", 3, 0, "whole | " + sameVersion + " | " + sameVersion},
        {"a 206 without a total that ends before its range does, taken up again", with([](D& d) {
             d.lengthLine = false;
             d.resetAfter = Size / 2;
             d.rangeTotalUnknown = true;
             d.rangeCutAfter = 1000;
             d.faultyResponses = 2;
         }),
         "", 3, 0, "whole | " + sameVersion + " | " + sameVersion},
        {"a 206 without a total that ends before its range does, every time", with([](D& d) {
             // `cutHalfwayOnce` sets the pacing, then these lines override its cut and its
             // once-only limit. Every answer after the first is a 206 without a total that ends
             // after 1,000 bytes.
             cutHalfwayOnce(d);
             d.faultyResponses = -1;
             d.lengthLine = false;
             d.cutAfter = -1;
             d.resetAfter = Size / 2;
             d.rangeTotalUnknown = true;
             d.rangeCutAfter = 1000;
         }),
         "The server's answer ended at byte ", 5, 0,
         "whole | " + sameVersion + " | " + sameVersion + " | " + sameVersion + " | " +
             sameVersion},
        {"a 206 starting before the bytes held", with([](D& d) {
             cutHalfwayOnce(d);
             // The 206 starts 1,000 bytes before the requested offset: 499,000 instead of 500,000.
             // The download fails without a further try.
             d.rangeShift = -1000;
         }),
         "The server resumed at byte 499,000 instead of 500,000", 2},
        {"a 206 starting after the bytes held", with([](D& d) {
             cutHalfwayOnce(d);
             d.rangeShift = 1000;
         }),
         "The server resumed at byte 501,000 instead of 500,000", 2},
        {"a 206 naming another total", with([](D& d) {
             cutHalfwayOnce(d);
             // The 206 names a total of 1,000,001, one more than the first answer announced.
             d.rangeTotalShift = 1;
         }),
         "The server resumed a file of 1,000,001 bytes instead of 1,000,000 bytes", 2},
        {"a 416 naming the bytes held as the total, not the first answer's", with([](D& d) {
             cutHalfwayOnce(d);
             d.refuseRanges = true;
             // The 416 names 500,000, the count held, as the total.
             d.rangeTotalShift = -Size / 2;
         }),
         "HTTP status 416 Range Not Satisfiable", 2},
        {"chunked, cut before the last chunk, a 416 naming another total", with([](D& d) {
             d.chunked = true;
             d.lengthLine = false;
             d.cutAfter = Size;
             d.faultyResponses = 1;
             // After all bytes but the closing chunk, the range from 1,000,000 is refused with a
             // 416 naming 1,001,000.
             d.rangeTotalShift = 1000;
         }),
         "HTTP status 416 Range Not Satisfiable", 2},
        {"a 206 to a request without a range", with([](D& d) { d.partialFrom = Size / 2; }),
         "HTTP status 206 Partial Content", 1},
        {"a strong ETag, the file changed meanwhile: the 200 starts over", with([](D& d) {
             cutHalfwayOnce(d);
             // If-Range is honoured, so the changed file comes back as a 200 from byte 0; the
             // saved file is the new version.
             d.changesAfterFirst = true;
         }),
         "", 2, 1, "whole | " + sameVersion, true},
        {"another ETag in a 206, If-Range ignored: refused, the retry starts over", with([](D& d) {
             cutHalfwayOnce(d);
             d.changesAfterFirst = true;
             // The site ignores If-Range and sends a 206 of the changed file, whose validator
             // differs. That answer is refused, and the third request fetches the file whole.
             d.ignoreIfRange = true;
         }),
         "", 3, 1, "whole | " + sameVersion + " | whole", true},
        {"another Last-Modified in a 206, If-Range ignored: refused, the retry starts over",
         with([](D& d) {
             cutHalfwayOnce(d);
             d.validator = D::Validator::OldDate;
             d.changesAfterFirst = true;
             d.ignoreIfRange = true;
         }),
         "", 3, 1, "whole | range if Sat, 01 Jan 2022 00:00:00 GMT | whole", true},
        {"no validator, the file changed meanwhile: the retry starts over", with([](D& d) {
             cutHalfwayOnce(d);
             d.validator = D::Validator::None;
             d.changesAfterFirst = true;
         }),
         "", 2, 1, "whole | whole", true},
        {"a weak ETag: the retry starts over", with([](D& d) {
             cutHalfwayOnce(d);
             // A weak tag is not sent as If-Range; the retry asks for the whole file.
             d.validator = D::Validator::WeakTag;
         }),
         "", 2, 1, "whole | whole"},
        {"a Last-Modified a minute or more before its Date: resumed", with([](D& d) {
             cutHalfwayOnce(d);
             // This Last-Modified is far enough before its Date to serve as If-Range.
             d.validator = D::Validator::OldDate;
         }),
         "", 2, 0, "whole | range if Sat, 01 Jan 2022 00:00:00 GMT"},
        {"a Last-Modified as new as its Date: the retry starts over", with([](D& d) {
             cutHalfwayOnce(d);
             // A Last-Modified as new as its Date is not used, so the retry asks for the whole
             // file.
             d.validator = D::Validator::FreshDate;
         }),
         "", 2, 1, "whole | whole"},
        {"a redirect loop",
         [](StandInSite& s, D& d, ReadLimits&) {
             // The video redirects to itself; the download stops after 11 requests.
             d.redirectTo = video(s);
             return video(s);
         },
         "Too many redirects", 11},
        {"a redirect to a refused port",
         [](StandInSite& s, D& d, ReadLimits&) {
             d.redirectTo = "http://127.0.0.1:" + std::to_string(refusedPort()) + "/a.flv";
             return video(s);
         },
         "Connection refused by 127.0.0.1", 1},
    };
    for (const Row& row : rows)
        run(row);
}

TEST_F(ReadFaults, DeadFirstAddressGivesWayToALiveOne)
{
    // Uses the site's port, so the one name can map to both the dead address and the live one.
    const DeadAddress dead("127.0.0.2", site.port());
    ASSERT_TRUE(dead.ready());
    const std::string host = "two-addresses.test";
    run({"a dead first address, then a live one",
         [&](StandInSite& s, Delivery&, ReadLimits& limits) {
             const std::string port = std::to_string(s.port());
             limits.addressesOfNames = {host + ":" + port + ":127.0.0.2,127.0.0.1"};
             return "http://" + host + ":" + port + "/get_video.php?video_id=v&t=token";
         },
         "", 1});
}

TEST_F(ReadFaults, FileThatStopsGrowingIsAFailedDownload)
{
    // Past the process's file size limit every write fails, as on a full disk.
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" rather than end the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    // 300,000 bytes, well under the 1,000,000-byte video.
    small.rlim_cur = 300000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // `run` returns even when one of its assertions fails, so the limit and the handler below are
    // always restored.
    run({"the file cannot grow past 300,000 bytes",
         [](StandInSite& s, Delivery&, ReadLimits&) { return video(s); },
         "Cannot write the file: File too large", 1});
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);
}

TEST_F(ReadFaults, ResumeAsksForTheRestOfTheSameVersion)
{
    run({"reset at 50 %, resumed",
         [](StandInSite& s, Delivery& d, ReadLimits&) {
             d.resetAfter = Size / 2;
             d.faultyResponses = 1;
             return video(s);
         },
         "", 2});
    const auto& requests = site.requests();
    ASSERT_GE(requests.size(), 2u);
    // The last two requests are the ones this row made.
    const std::string& first = requests[requests.size() - 2];
    const std::string& second = requests.back();
    EXPECT_EQ(first.find("Range:"), std::string::npos);
    const auto range = second.find("\r\nRange: bytes=");
    ASSERT_NE(range, std::string::npos) << second;
    // 15 is the length of "\r\nRange: bytes=", so the number that follows is the starting offset.
    const std::int64_t from = std::stoll(second.substr(range + 15));
    EXPECT_GT(from, 0);
    // The resume offset cannot be past the 500,000 bytes sent before the reset.
    EXPECT_LE(from, Size / 2);
    EXPECT_NE(second.find("\r\nIf-Range: \"v-1000000\"\r\n"), std::string::npos) << second;
}

TEST_F(ReadFaults, CancelDuringTheWaitBetweenTriesSendsNothingMore)
{
    site.addGeneratedVideo("v", Size);
    site.videoDelivery.resetAfter = Size / 2;
    ReadLimits limits = quickLimits();
    // A single 1.5 s pause before the retry. The test cancels during that pause.
    limits.backOff = {std::chrono::milliseconds(1500)};
    CurlAsyncRead facility(limits);
    RecordingMessageBox messages;
    DownYouTube downloader(facility, messages);
    std::vector<std::string> log;
    recordEvents(downloader, log);
    TempFolder folder;
    const std::string file = folder.file("a.flv");

    downloader.BeginDownload(video(site), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.empty() && log.back().starts_with("progress"); },
                                Patience));
    // The reset is behind us once the site has sent all it will on this connection.
    QTest::qWait(500);
    ASSERT_EQ(site.requests().size(), 1u);
    log.clear();
    EXPECT_TRUE(downloader.CancelAllDownload());
    // 2.5 s is longer than the 1.5 s pause, so any retry would have reached the site by now.
    QTest::qWait(2500);

    // Only the cancelling stage may be reported: no completion and no further progress.
    EXPECT_EQ(log, std::vector<std::string>{"stage Cancelling"});
    EXPECT_EQ(site.requests().size(), 1u);
    // A cancelled download leaves nothing in the folder.
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty());
}

} // namespace
} // namespace drevolk::test
