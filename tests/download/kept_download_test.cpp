// SPDX-License-Identifier: GPL-3.0-or-later
// A download stopped with its bytes kept is taken up by a later download of the same file, against
// the stand-in site on loopback.
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "download/event_log.h"
#include "download/file_view.h"
#include "download/kept_download.h"
#include "download/quick_limits.h"
#include "fixtures/standin_site.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace drevolk::test {
namespace {

using Log = std::vector<std::string>;

constexpr int Patience = 60000;
constexpr std::int64_t Size = 2 * 1024 * 1024;

std::int64_t sizeOf(const std::string& path)
{
    return static_cast<std::int64_t>(contentOf(path).size());
}

// The value of the request line `name` in `request`, empty when absent.
std::string requestHeader(const std::string& request, const std::string& name)
{
    const auto at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    const auto start = at + name.size() + 4;
    return request.substr(start, request.find("\r\n", start) - start);
}

// Each test gets its own site, facility, downloader and folder. Members are built in declaration
// order, so `downloader` comes after `facility` and `messages`, and `file` and `kept` after
// `folder`; reordering them would hand a member an unbuilt neighbour.
class KeptDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The site must be listening before `videoAddress` can name its port. Events are recorded
        // before any download starts, so `log` sees every report.
        ASSERT_TRUE(site.listen());
        recordEvents(downloader, log);
        site.addGeneratedVideo("v", Size);
    }

    // A different token each time: a video's address expires, a kept download outlives it.
    std::string videoAddress(const std::string& token) const
    {
        return site.address("/get_video.php?video_id=v&t=" + token);
    }

    // Starts a paced download and keeps it once some of it has arrived; the bytes kept.
    std::int64_t keepHalfWay()
    {
        // Paced at 1 MiB/s, the 2 MiB video takes about two seconds, so the download is still
        // running when the keep is asked for.
        site.videoDelivery.bytesPerSecond = 1024 * 1024;
        downloader.BeginDownload(videoAddress("first"), file);
        // Waits on the hidden `kept` path, not on `file`: bytes in flight land there. A quarter of
        // `Size` is 524,288 bytes, about half a second at this pace.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sizeOf(kept) >= Size / 4; }, Patience))
            << ::testing::PrintToString(log);
        EXPECT_TRUE(downloader.KeepAllDownload());
        // Measured only after the keep, so the test can later check that nothing more was written.
        const std::int64_t held = sizeOf(kept);
        // Clears the pacing so that the later take-up runs at full speed.
        site.videoDelivery = {};
        return held;
    }

    // Downloads to the end; the first progress report's count and the last video request.
    void takeUp()
    {
        log.clear();
        // A new token gives a different address for the same target file, so the take-up cannot
        // depend on the old address still being valid.
        downloader.BeginDownload(videoAddress("second"), file);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !log.empty() && log.back().starts_with("all-complete"); }, Patience));
    }

    std::int64_t firstProgress() const
    {
        for (const std::string& line : log)
            if (line.starts_with("progress "))
                return std::stoll(line.substr(9));
        return -1;
    }

    std::string lastVideoRequest() const
    {
        // Searched newest first, so after a take-up this finds the take-up's request, not the
        // first download's.
        for (auto at = site.requests().rbegin(); at != site.requests().rend(); ++at)
            if (at->starts_with("GET /get_video.php"))
                return *at;
        return {};
    }

    Log log;
    StandInSite site;
    CurlAsyncRead facility{quickLimits()};
    RecordingMessageBox messages;
    DownYouTube downloader{facility, messages};
    TempFolder folder;
    const std::string file = folder.file("Song.flv");
    const std::string kept = keptDownloadPath(file);
};

TEST_F(KeptDownload, KeptBytesAreHiddenAndAskedForFromWhereTheyEnd)
{
    const std::int64_t held = keepHalfWay();
    ASSERT_GT(held, 0);
    ASSERT_LT(held, Size);
    log.clear();
    // Waits 300 ms after the keep; any report from the stopped read would show up in `log` during
    // this time.
    QTest::qWait(300);
    EXPECT_TRUE(log.empty()) << "a kept read reports nothing: " << ::testing::PrintToString(log);
    const auto note = readKeptNote(file);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->address, videoAddress("first"));
    // The note must carry a validator, which the take-up later sends as If-Range.
    EXPECT_FALSE(note->validator.empty());
    EXPECT_EQ(note->length, Size);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file)))
        << "nothing partial under the file's own name";
    EXPECT_EQ(sizeOf(kept), held) << "no byte written after the keep";

    takeUp();

    const std::string request = lastVideoRequest();
    // The range starts at the first byte not held. With 600000 bytes held, the header is
    // "bytes=600000-", open-ended to the file's end.
    EXPECT_EQ(requestHeader(request, "Range"), "bytes=" + std::to_string(held) + "-") << request;
    // If-Range repeats the kept validator, so the site answers with the rest only if the file is
    // still that version.
    EXPECT_EQ(requestHeader(request, "If-Range"), note->validator);
    // Progress starts from the held count, not from zero, because the kept bytes count as already
    // read.
    EXPECT_EQ(firstProgress(), held) << "progress counts from the kept bytes";
    EXPECT_EQ(log.back(), "all-complete()");
    EXPECT_TRUE(contentOf(file) == generatedContent(0, Size));
    // After take-up the hidden part and its note are gone; only the finished file remains.
    EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("Song.flv")});
}

// Whatever keeps the kept bytes from being taken up, the file is fetched whole, once, and exactly.
TEST_F(KeptDownload, BytesThatCannotBeTakenUpStartOver)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        // The file the site serves then, when it changed.
        std::int64_t changedSize = -1;
    };
    // The first case's 100,000 bytes are fewer than the 524,288 or more that `keepHalfWay` holds,
    // so the kept bytes cannot be part of the new file.
    const std::vector<Case> cases = {
        {"the file changed, shorter than the bytes kept",
         [this] { site.addVideoBytes("v", generatedContent(7, 100000)); }, 100000},
        {"the bytes are gone", [this] { ::unlink(kept.c_str()); }},
        {"the note is gone", [this] { ::unlink(keptNotePath(file).c_str()); }},
        {"the note is torn",
         [this] {
             const std::string note = contentOf(keptNotePath(file));
             // Drops the note's last three bytes, leaving a note that no longer reads in full.
             writeFile(keptNotePath(file), note.substr(0, note.size() - 3));
         }},
        {"no strong version was named",
         [this] {
             auto note = *readKeptNote(file);
             note.validator.clear();
             // `writeKeptNote` is expected to refuse a note with an empty validator.
             ASSERT_FALSE(writeKeptNote(file, note));
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Re-adds the 2 MiB video each round because the first case replaces it with a shorter
        // one.
        site.addGeneratedVideo("v", Size);
        keepHalfWay();
        each.meanwhile();

        takeUp();

        // A changed file is asked for from where the bytes end, and sent whole.
        EXPECT_EQ(!requestHeader(lastVideoRequest(), "Range").empty(), each.changedSize >= 0)
            << lastVideoRequest();
        EXPECT_EQ(log.back(), "all-complete()");
        // A changed file must arrive as the site now serves it; every other case must yield the
        // original bytes.
        const std::string expected = each.changedSize >= 0
                                         ? generatedContent(7, std::size_t(each.changedSize))
                                         : generatedContent(0, Size);
        EXPECT_TRUE(contentOf(file) == expected) << sizeOf(file) << " bytes";
        EXPECT_EQ(entriesOf(folder.path()), QStringList{QStringLiteral("Song.flv")});
        ::unlink(file.c_str());
    }
}

TEST_F(KeptDownload, CancelFailureAndFinishLeaveNoKeptBytes)
{
    site.videoDelivery.bytesPerSecond = 1024 * 1024;
    downloader.BeginDownload(videoAddress("first"), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sizeOf(kept) > 0; }, Patience));
    ASSERT_TRUE(readKeptNote(file).has_value());
    // Cancelling must remove both the partial bytes and the note, leaving the folder empty.
    downloader.CancelAllDownload();
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty())
        << entriesOf(folder.path()).join(u' ').toStdString();

    site.videoDelivery = {};
    // The connection is reset half way and no validator is offered, so this second download ends
    // in failure.
    site.videoDelivery.resetAfter = Size / 2;
    site.videoDelivery.validator = Delivery::Validator::None;
    log.clear();
    downloader.BeginDownload(videoAddress("first"), file);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !log.empty() && log.back().starts_with("all-complete"); }, Patience));
    // Under this harness a failed download logs "all-complete(," followed by the file, and a
    // finished one logs "all-complete()". A failure must leave nothing behind either.
    EXPECT_EQ(log.back(), "all-complete(," + file + ")");
    EXPECT_TRUE(entriesOf(folder.path()).isEmpty())
        << entriesOf(folder.path()).join(u' ').toStdString();
}

TEST(KeptDownloadName, IsHiddenAndNeverTheFilesOrTheConvertersOwn)
{
    // 250 characters plus ".flv" makes a 254-character name. Adding a ".~" prefix and a ".part"
    // suffix would exceed 255, so the kept name must be shortened.
    const std::string longName(250, 'x');
    for (const std::string& target :
         {std::string("/music/Song.flv"), std::string("/music/drevolk-12-3.flv"),
          std::string("/music/.flv"), "/music/" + longName + ".flv",
          "/music/" + longName + "y.flv"}) {
        SCOPED_TRACE(target);
        for (const std::string& path : {keptDownloadPath(target), keptNotePath(target)}) {
            ASSERT_TRUE(path.starts_with("/music/."));
            // 7 is the length of "/music/", leaving the bare name, which must begin with a dot.
            const std::string name = path.substr(7);
            EXPECT_FALSE(name.starts_with(".drevolk-"));
            EXPECT_FALSE(name.ends_with(".flv") || name.ends_with(".mp3"));
            // 255 bytes is the usual upper bound for one file name.
            EXPECT_LE(name.size(), 255u);
        }
        EXPECT_NE(keptDownloadPath(target), keptNotePath(target));
    }
    // Two long names that differ only past the shortening must still get distinct kept paths.
    EXPECT_NE(keptDownloadPath("/music/" + longName + ".flv"),
              keptDownloadPath("/music/" + longName + "y.flv"));
    EXPECT_EQ(keptDownloadPath("/music/Song.flv"), "/music/.~Song.flv.part");
    // A bare name with no directory gets "./" in front.
    EXPECT_EQ(keptDownloadPath("Song.flv"), "./.~Song.flv.part");
}

} // namespace
} // namespace drevolk::test
