// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/headless_controls.h"
#include "app/controls/qt_timer.h"
#include "app/form1.h"
#include "common/job_log.h"
#include "convert/avc.h"
#include "convert/counting_launcher.h"
#include "convert/process_probe.h"
#include "download/curl_async_read.h"
#include "download/down_youtube.h"
#include "fetch/system_tcp_socket.h"
#include "fetch/wexws_http.h"
#include "fixtures/standin_site.h"
#include "store/line_store.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

// Every road of a download whose sound is encoded while it arrives, with the real components
// against the stand-in site on port 80 of a private network (run through in_netns.sh).
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

std::string makeClip(const TempFolder& work)
{
    // ffmpeg writes a 6-second FLV with a 440 Hz tone and a 64x48 picture at 10 frames per second.
    const std::string flv = work.file("clip.flv");
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:duration=6"), QStringLiteral("-f"),
                       QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=size=64x48:rate=10:duration=6"),
                       QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"),
                       QStringLiteral("libmp3lame"), QString::fromStdString(flv)});
    // If ffmpeg failed, the file does not open and an empty string comes back, which the caller's
    // size check at 10000 bytes catches.
    std::ifstream file(flv, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Step is what the test does during a job: nothing, CANCEL while the sound is being encoded from
// arriving bytes, CANCEL while the message box is shown, or leaving the window while the box is
// shown.
enum class Step { None, CancelWhileArriving, CancelInTheBox, LeaveInTheBox };

// Road is one scenario. An empty outcome means nothing may be logged. `files` is the exact set of
// names left in Downloaded Files, and the last two fields are the launcher's two counters as they
// are expected to end.
struct Road {
    const char* name;
    Delivery delivery;
    bool damaged = false;
    Step step = Step::None;
    const char* outcome;
    std::set<std::string> files;
    int fedStarts;
    int plainStarts;
};

// The video in pieces, with `resets` of its responses cut by a reset halfway (-1: every one), the
// later ones sent whole or, with `ranges` false, always from the start.
Delivery paced(int resets = 0, bool ranges = true)
{
    Delivery delivery;
    // Pieces of 16 KiB with 20 ms pauses spread the video over time, so encoding and cancelling
    // can happen while bytes still arrive.
    delivery.pieces = {16 * 1024};
    delivery.pauseMs = 20;
    // Any non-zero `resets`, including −1, turns on cutting halfway, and the count itself goes to
    // faultyResponses.
    delivery.resetHalfway = resets != 0;
    delivery.faultyResponses = resets;
    delivery.ignoreRanges = !ranges;
    return delivery;
}

TEST(ArrivingRoads, EveryRoadEndsItsEncodeAndLeavesOnlyWhatItShould)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "ffmpeg is needed";
    TempFolder work;
    const std::string clip = makeClip(work);
    ASSERT_GT(clip.size(), 10000u);

    // For example, "a 200 that restarts the file" ignores ranges, so the retry sends the whole
    // file from the start and the fed launcher is expected to start twice. "a damaged video" is
    // expected to fall back to one plain start and to keep the FLV.
    const Road roads[] = {
        {"a cut taken up again", paced(1), false, Step::None, "Converted", {"Song.mp3"}, 1, 0},
        {"a 200 that restarts the file",
         paced(1, false),
         false,
         Step::None,
         "Converted",
         {"Song.mp3"},
         2,
         0},
        {"a failed download", paced(-1), false, Step::None, "Download failed", {}, 1, 0},
        {"CANCEL while the video arrives",
         paced(),
         false,
         Step::CancelWhileArriving,
         "Cancelled",
         {},
         1,
         0},
        {"CANCEL in the box",
         paced(),
         false,
         Step::CancelInTheBox,
         "Cancelled",
         {"Song.flv"},
         1,
         0},
        {"leaving in the box",
         paced(),
         false,
         Step::LeaveInTheBox,
         // Kept for the next start, unlogged.
         "",
         {"Song.flv"},
         1,
         0},
        {"a damaged video", paced(), true, Step::None, "Conversion failed", {"Song.flv"}, 1, 1},
    };
    // Each road builds its own site, folder, components and window, so nothing carries over from
    // the road before.
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        StandInSite site;
        ASSERT_TRUE(site.listen(80)) << "needs the private network of in_netns.sh";
        site.addPage("song", "Song");
        std::string video = clip;
        // The first third is overwritten with 'Z' bytes of the same length, so the size stays the
        // same and only the content is broken.
        if (road.damaged)
            video.replace(0, video.size() / 3, std::string(video.size() / 3, 'Z'));
        site.addVideoBytes("song", video);
        site.videoDelivery = road.delivery;

        TempFolder appFolder;
        copyConverterInto(appFolder.path());
        HeadlessControlSet controls;
        QtTimer time1, Timer1;
        RecordingMessageBox messageBox;
        HeadlessEventPump eventPump;
        SystemTcpSocket socket;
        WexwsHTTP Wsc(socket);
        ReadLimits limits;
        // Equal 50 ms back-off bounds keep the retries after a reset quick and even.
        limits.backOff = {std::chrono::milliseconds(50), std::chrono::milliseconds(50)};
        CurlAsyncRead readFacility(limits);
        DownYouTube downYouTube(readFacility, messageBox);
        CountingLauncher launcher;
        JobLog log(appFolder.file("state/jobs.log"));
        LineStore store(appFolder.file("state/line.db"), log);
        Form1 form(
            controls.lend(time1, Timer1, messageBox, eventPump), {Wsc, downYouTube, launcher},
            {appFolder.path(), DownloadFolders::besideProgram(appFolder.path()), log, store});
        form.Form_Load();
        // Clicking CANCEL from inside the box's callback cancels while the box still blocks.
        if (road.step == Step::CancelInTheBox)
            messageBox.whileShown = [&](const RecordingMessageBox::Shown&) {
                form.cmdCancel_Click();
            };
        bool left = false;
        if (road.step == Step::LeaveInTheBox)
            messageBox.whileShown = [&](const RecordingMessageBox::Shown&) {
                // Leaving from inside the box sets `left`, which serves as this road's end, since
                // no log line is written.
                form.Form_QueryUnload();
                left = true;
            };

        controls.txturl.setText("http://www.youtube.com/watch?v=song");
        form.command1_Click();
        if (road.step == Step::CancelWhileArriving) {
            // Waiting for encodingArriving makes CANCEL land while the encoder is being fed, not
            // before it starts.
            ASSERT_TRUE(waitUntil([&] { return form.AVC1()->encodingArriving(); }, 60000));
            form.cmdCancel_Click();
        }
        const auto logged = [&] {
            std::ifstream file(log.path());
            return std::string(std::istreambuf_iterator<char>(file), {});
        };
        const std::string outcome = road.outcome;
        // A road is over when `left` is set for the leaving road, or for any other road when the
        // job log has any text. Each waits up to 60 seconds.
        ASSERT_TRUE(waitUntil([&] { return outcome.empty() ? left : !logged().empty(); }, 60000))
            << "the job never ended; status: " << controls.SB1.SimpleText();
        if (outcome.empty()) {
            EXPECT_EQ(logged(), "");
            // After leaving, the store holds exactly one line to take up, which is the job kept
            // for the next start.
            EXPECT_EQ(store.takeUp().size(), 1U);
        }
        else
            EXPECT_NE(logged().find('\t' + outcome + '\t'), std::string::npos) << logged();
        // The job must not leave behind any descendant process, whether the converter or ffmpeg.
        EXPECT_TRUE(waitUntil([] { return descendantNames().empty(); }))
            << "a converter or ffmpeg was left running";
        std::set<std::string> files;
        // This compares the full set of names, so both a missing file and an extra one (such as a
        // leftover part) fail.
        for (const auto& entry : fs::directory_iterator(appFolder.file("Downloaded Files")))
            files.insert(entry.path().filename().string());
        EXPECT_EQ(files, road.files);
        EXPECT_EQ(launcher.fedStarts, road.fedStarts);
        EXPECT_EQ(launcher.plainStarts, road.plainStarts);
        // Leaving takes the engine with it.
        EXPECT_FALSE(form.AVC1() && form.AVC1()->encodingArriving());
    }
}

} // namespace
} // namespace drevolk::test
