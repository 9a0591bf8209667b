// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <QLocale>
#include <filesystem>

namespace drevolk::test {
namespace {

using DownloadQueue = Form1Test;

// The window writes figures with the system's decimal separator.
std::string withSystemSeparator(std::string text)
{
    // The separator is a string, so a locale whose separator is longer than one character still
    // replaces each dot whole.
    const std::string separator = QLocale::system().decimalPoint().toStdString();
    // The search resumes after the separator just inserted, so a dot separator is not found again.
    // For example, "512.0 KB (75.0%)" under a comma separator becomes "512,0 KB (75,0%)".
    for (auto dot = text.find('.'); dot != std::string::npos;
         dot = text.find('.', dot + separator.size()))
        text.replace(dot, 1, separator);
    return text;
}

TEST_F(DownloadQueue, ShowsProgressInTheRowAndOnTheBar)
{
    pageArrives("Clip");
    const std::string file = downloaded("Clip.flv");

    emit downYouTube.DownloadProgress(524288 * 3, 2097152, file);
    // The row shows what is left, not what has arrived: 2097152 − 1572864 = 524288 bytes, which is
    // 512.0 KB, at 1572864 / 2097152 = 75.0%.
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], withSystemSeparator("512.0 KB (75.0%)"));
    EXPECT_EQ(form.state().MyMaxBytes, 2097152);
    EXPECT_EQ(pb1.max, 2097152);
    EXPECT_EQ(pb1.value, 524288 * 3);
    EXPECT_EQ(pb1.text, "75 %");

    // No total yet: the bar takes the position, the texts stay as they were.
    emit downYouTube.DownloadProgress(100, 0, file);
    // A total of 0 still sets the bar's maximum and position, but the percentage texts are not
    // recomputed, so there is no division by zero.
    EXPECT_EQ(pb1.max, 0);
    EXPECT_EQ(pb1.value, 100);
    EXPECT_EQ(pb1.text, "75 %");
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], withSystemSeparator("512.0 KB (75.0%)"));
}

TEST_F(DownloadQueue, MoreBytesThanAnnouncedShowAFullBar)
{
    pageArrives("Clip");
    const std::string file = downloaded("Clip.flv");

    emit downYouTube.DownloadProgress(1100, 1000, file);
    // 1100 of 1000 leaves −100 bytes, which is shown as 0.0 KB and 100.0%, so the texts stay
    // within 0 to 100%.
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], withSystemSeparator("0.0 KB (100.0%)"));
    EXPECT_EQ(pb1.text, "100 %");

    // A position of −1 leaves 1001 bytes, which rounds to 1.0 KB, and the percentage is held at
    // 0.0% instead of going below zero.
    emit downYouTube.DownloadProgress(-1, 1000, file);
    EXPECT_EQ(form.lstDownload().Item(1).SubItems[2], withSystemSeparator("1.0 KB (0.0%)"));
    EXPECT_EQ(pb1.text, "0 %");
}

TEST_F(DownloadQueue, ACompletedDownloadIsAnnouncedAndConverted)
{
    installConverter();
    pageArrives("Song");
    const std::string file = downloaded("Song.flv");
    writeFile(file);
    emit downYouTube.DownloadProgress(375, 1000, file);
    // The callback runs while the box is on screen, so it proves that the box comes before the
    // conversion starts.
    messageBox.whileShown = [this](const RecordingMessageBox::Shown&) {
        EXPECT_FALSE(form.state().IsConverting) << "the conversion waits for the box";
    };

    emit downYouTube.DownloadComplete(1000, file);

    ASSERT_EQ(messageBox.shown.size(), 1u);
    EXPECT_EQ(messageBox.shown[0].text, "Download completed. Saving in MP3 format...");
    EXPECT_EQ(messageBox.shown[0].style, MessageStyle::Information);
    EXPECT_EQ(messageBox.shown[0].title, "Drevolk");
    EXPECT_EQ(command1.picture(), Picture::Command1off);
    EXPECT_TRUE(form.state().IsConverting);
    EXPECT_TRUE(Timer1.isEnabled());
    // After completion the bar's position is reset, while its text keeps the last progress: 375 /
    // 1000 = 37.5%, which is shown rounded as "38 %".
    EXPECT_EQ(pb1.value, 0);
    EXPECT_EQ(pb1.text, "38 %");
    // The converter gets the downloaded file quoted, and an output of the same name ending in .mp3
    // in the same folder, at 160, 44100 Hz and two channels.
    EXPECT_NE(form.AVC1()->commandLine().find("-i \"" + file +
                                              "\" -y -f mp3 -acodec mp3 -ab 160 "
                                              "-ar 44100 -ac 2 \"" +
                                              downloaded("Song.mp3") + "\""),
              std::string::npos)
        << form.AVC1()->commandLine();

    emit downYouTube.DownloadAllComplete({""});
    // While the conversion runs, CANCEL is off; tickUntilComplete then drives the timers until the
    // conversion ends.
    EXPECT_FALSE(cmdCancel.isEnabled());
    tickUntilComplete();
}

TEST_F(DownloadQueue, AFailedDownloadFreesTheWindowForAnotherTry)
{
    pageArrives("Broken");
    // The error, followed by an all-complete that names the failed file, removes the row and
    // reports the failure in the status bar.
    emit downYouTube.DownloadError(downloaded("Broken.flv"));
    emit downYouTube.DownloadAllComplete({"", downloaded("Broken.flv")});

    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_EQ(SB1.SimpleText(), "Download failed");
    EXPECT_TRUE(command1.isEnabled());
    // Ready again as at the start, whichever way the last job ended.
    EXPECT_TRUE(cmdCancel.isEnabled());

    pageArrives("Broken");
    EXPECT_EQ(form.lstDownload().Count(), 1);
    // Two reads show that queuing the same page again reads it again, and is not refused as a
    // duplicate.
    EXPECT_EQ(facility.reads.size(), 2u);
}

TEST_F(DownloadQueue, AnAddressWithoutASlashQueuesNothing)
{
    // Neither an address without a slash nor one with nothing after its last slash queues a row or
    // starts a read.
    form.Add2DownQue("no-slash-here", "x", "x");
    form.Add2DownQue("ends-with/", "x", "x");
    EXPECT_EQ(form.lstDownload().Count(), 0);
    EXPECT_TRUE(facility.reads.empty());
}

} // namespace
} // namespace drevolk::test
