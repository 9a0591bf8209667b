// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/road_form.h"
#include "fixtures/standin_site.h"

#include <filesystem>
#include <gtest/gtest.h>

// The whole road with every real component, against the stand-in site on port 80 of a private
// network in which the video site's name means this machine (run through in_netns.sh).
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

TEST(WholeRoad, AWatchPageBecomesAnMp3ThatCarriesItsTitle)
{
    TempFolder work;
    const std::string flv = work.file("clip.flv");
    makeFlv(flv, 440, 3);
    ASSERT_TRUE(fs::exists(flv));

    // The title tag shows the title as the window does: UTF-8 when it is, else Latin-1.
    const struct {
        std::string id;
        std::string title;
        std::string shownTitle;
    } jobs[] = {
        {"road1",
         "Open R\xC3\xB8"
         "ad",
         "Open R\xC3\xB8"
         "ad"},
        {"road2", "Caf\xE9 Road", "Caf\xC3\xA9 Road"},
    };
    StandInSite site;
    ASSERT_TRUE(site.listen(80)) << "needs the private network of in_netns.sh";
    for (const auto& job : jobs) {
        site.addPage(job.id, job.title);
        site.addVideoFile(job.id, flv);
    }

    RoadForm road;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.id);
        road.messageBox.shown.clear();
        ASSERT_TRUE(road.runJob("http://www.youtube.com/watch?v=" + job.id))
            << "the job never reached its end; status: " << road.controls.SB1.SimpleText();

        const std::string mp3 = road.downloaded(job.title + ".mp3");
        EXPECT_TRUE(fs::exists(mp3));
        EXPECT_FALSE(fs::exists(road.downloaded(job.title + ".flv")));
        EXPECT_EQ(road.controls.SB1.SimpleText(), "Ready");
        EXPECT_EQ(road.controls.SB1.toolTip, "");
        EXPECT_EQ(road.form.lstDownload().Count(), 0);
        EXPECT_EQ(road.controls.pb1.text, "100 %");
        ASSERT_EQ(road.messageBox.shown.size(), 1u);
        EXPECT_EQ(road.messageBox.shown[0].title, "Drevolk");

        // Qt passes a file name that is not UTF-8 on wrongly, so the probe reads a copy.
        const std::string probed = work.file(job.id + ".mp3");
        fs::copy_file(mp3, probed);
        const QString file = QString::fromStdString(probed);
        const std::string probe = runProgram(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
             QStringLiteral("a:0"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate"),
             QStringLiteral("-of"), QStringLiteral("default=nw=1"), file});
        EXPECT_EQ(probe, "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=160000\n");
        const std::string tags =
            runProgram(QStringLiteral("ffprobe"),
                       {QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-show_entries"), QStringLiteral("format_tags=title"),
                        QStringLiteral("-of"), QStringLiteral("default=nw=1"), file});
        EXPECT_EQ(tags, "TAG:title=" + job.shownTitle + "\n");
    }
}

} // namespace
} // namespace drevolk::test
