// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/headless_controls.h"
#include "app/controls/qt_timer.h"
#include "app/form1.h"
#include "app/real_components.h"
#include "common/job_log.h"
#include "convert/avc.h"
#include "fixtures/standin_site.h"
#include "support/recording_message_box.h"
#include "support/temp_folder.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

// The whole road with every real component, against the stand-in site on port 80 of a private
// network in which the video site's name means this machine (run through in_netns.sh).
namespace drevolk::test {
namespace {

namespace fs = std::filesystem;

std::string run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

TEST(WholeRoad, AWatchPageBecomesAnMp3ThatCarriesItsTitle)
{
    TempFolder work;
    const std::string flv = work.file("clip.flv");
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=size=64x64:rate=10:duration=3"), QStringLiteral("-c:v"),
         QStringLiteral("flv"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
         QStringLiteral("-shortest"), QString::fromStdString(flv)});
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

    TempFolder appFolder;
    fs::copy_file(binaryFolder() + "/avf.dll", appFolder.file("avf.dll"));

    HeadlessControlSet controls;
    QtTimer time1, Timer1;
    RecordingMessageBox messageBox;
    HeadlessEventPump eventPump;
    RealComponents components(messageBox);
    JobLog log(appFolder.file("state/jobs.log"));
    Form1 form(controls.lend(time1, Timer1, messageBox, eventPump), components.lend(),
               {appFolder.path(), DownloadFolders::besideProgram(appFolder.path()), log});
    form.Form_Load();

    for (const auto& job : jobs) {
        SCOPED_TRACE(job.id);
        messageBox.shown.clear();
        controls.txturl.setText("http://www.youtube.com/watch?v=" + job.id);
        form.command1_Click();
        QSignalSpy completes(form.AVC1(), &AVC::Complete);
        ASSERT_TRUE(completes.wait(60000))
            << "the job never reached its end; status: " << controls.SB1.SimpleText();

        const std::string mp3 = appFolder.file("Downloaded Files/" + job.title + ".mp3");
        EXPECT_TRUE(fs::exists(mp3));
        EXPECT_FALSE(fs::exists(appFolder.file("Downloaded Files/" + job.title + ".flv")));
        EXPECT_EQ(controls.SB1.SimpleText(), "Ready");
        EXPECT_EQ(controls.SB1.toolTip, "");
        EXPECT_EQ(form.lstDownload().Count(), 0);
        EXPECT_EQ(controls.pb1.text, "100 %");
        ASSERT_EQ(messageBox.shown.size(), 1u);
        EXPECT_EQ(messageBox.shown[0].title, "Drevolk");

        // Qt passes a file name that is not UTF-8 on wrongly, so the probe reads a copy.
        const std::string probed = work.file(job.id + ".mp3");
        fs::copy_file(mp3, probed);
        const QString file = QString::fromStdString(probed);
        const std::string probe =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,sample_rate,channels,bit_rate"),
                 QStringLiteral("-of"), QStringLiteral("default=nw=1"), file});
        EXPECT_EQ(probe, "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=160000\n");
        const std::string tags =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("format_tags=title"), QStringLiteral("-of"),
                 QStringLiteral("default=nw=1"), file});
        EXPECT_EQ(tags, "TAG:title=" + job.shownTitle + "\n");
    }
}

} // namespace
} // namespace drevolk::test
