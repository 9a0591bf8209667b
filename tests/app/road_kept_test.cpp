// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/road_form.h"
#include "convert/avc.h"
#include "download/down_youtube.h"
#include "download/kept_download.h"
#include "fixtures/standin_site.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

// A download kept part way is taken up by the next job of the same video, whose sound is encoded
// as it arrives from the kept bytes on; every real component, the stand-in site on port 80 of a
// private network (run through in_netns.sh).
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

double secondsOf(const std::string& mp3)
{
    return std::stod(
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("format=duration"), QStringLiteral("-of"),
                    QStringLiteral("csv=p=0"), QString::fromStdString(mp3)}));
}

TEST(KeptRoad, AKeptDownloadTakenUpIsEncodedWhileTheRestArrives)
{
    TempFolder work;
    const std::string flv = work.file("clip.flv");
    makeFlv(flv, 440, 6);
    ASSERT_TRUE(fs::exists(flv));
    const auto size = static_cast<std::int64_t>(fs::file_size(flv));
    StandInSite site;
    ASSERT_TRUE(site.listen(80)) << "needs the private network of in_netns.sh";
    site.addPage("kept", "Kept Song");
    site.addVideoFile("kept", flv);
    site.videoDelivery.bytesPerSecond = size / 4;

    RoadForm road;
    const std::string address = "http://www.youtube.com/watch?v=kept";
    const std::string kept = keptDownloadPath(road.downloaded("Kept Song.flv"));
    road.controls.txturl.setText(address);
    road.form.command1_Click();
    const auto held = [&] {
        return fs::exists(kept) ? static_cast<std::int64_t>(fs::file_size(kept)) : 0;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return held() >= size / 3; }, 30000));
    ASSERT_TRUE(road.components.downYouTube.KeepAllDownload());
    road.form.cmdCancel_Click();
    const std::int64_t keptBytes = held();
    ASSERT_LT(keptBytes, size);

    site.videoDelivery = {};
    ASSERT_TRUE(road.runJob(address)) << "status: " << road.controls.SB1.SimpleText();

    const std::string& last = site.requests().back();
    EXPECT_NE(last.find("\r\nRange: bytes=" + std::to_string(keptBytes) + "-\r\n"),
              std::string::npos)
        << last;
    const std::string mp3 = road.downloaded("Kept Song.mp3");
    ASSERT_TRUE(fs::exists(mp3));
    EXPECT_NEAR(secondsOf(mp3), 6.0, 0.2);
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(road.downloaded("Kept Song.flv")));
}

} // namespace
} // namespace drevolk::test
