// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

namespace drevolk::test {
namespace {

// One row of the table that each TEST_P instance runs: whether the window counts as active, how
// the job ends, and the desktop text the run expects.
struct NotificationCase {
    const char* name;
    bool windowActive;
    // The ending decides which fixture signal or click the test drives; ConversionFailed also
    // makes the installed converter exit with 1.
    enum Ending { Converted, DownloadFailed, ConversionFailed, Cancelled } ending;
    // Empty when the desktop is not told.
    std::string text;
};

// Each case is listed under its name.
void PrintTo(const NotificationCase& c, std::ostream* out)
{
    *out << c.name;
}

class JobNotification : public Form1Test, public ::testing::WithParamInterface<NotificationCase> {};

const NotificationCase notificationCases[] = {
    {"an MP3 made while the user is elsewhere", false, NotificationCase::Converted,
     "MP3 made: Song.mp3"},
    {"a failed download", false, NotificationCase::DownloadFailed,
     "Download failed: Song.mp3 was not made"},
    {"a failed conversion", false, NotificationCase::ConversionFailed,
     "Conversion failed: Song.mp3 was not made"},
    {"the user is looking at the window", true, NotificationCase::Converted, ""},
    {"the user cancelled it", false, NotificationCase::Cancelled, ""},
};

TEST_P(JobNotification, TellsTheDesktopOfAJobThatEndedWhileTheWindowWasNotActive)
{
    const NotificationCase& c = GetParam();
    SCOPED_TRACE(c.name);
    const std::string title = "Song";
    // The exit code is nonzero only for the conversion-failure row, so the other rows either
    // convert successfully or never reach the converter.
    installConverter(c.ending == NotificationCase::ConversionFailed ? 1 : 0);
    window.active = c.windowActive;
    pageArrives(title);
    switch (c.ending) {
    case NotificationCase::Converted:
    case NotificationCase::ConversionFailed:
        // The .flv has to exist on disk before DownloadComplete, because tickUntilComplete then
        // runs the converter on that file.
        writeFile(downloaded(title + ".flv"));
        emit downYouTube.DownloadComplete(1, downloaded(title + ".flv"));
        tickUntilComplete();
        break;
    case NotificationCase::DownloadFailed:
        emit downYouTube.DownloadError(downloaded(title + ".flv"), "Connection reset");
        break;
    case NotificationCase::Cancelled:
        form.cmdCancel_Click();
        break;
    }

    if (c.text.empty()) {
        EXPECT_TRUE(notifier.shown.empty());
        return;
    }
    // ASSERT stops the test before shown[0] is indexed when no notice, or more than one, was
    // recorded.
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0].title, title);
    EXPECT_EQ(notifier.shown[0].text, c.text);
    EXPECT_EQ(notifier.shown[0].folder, downloadFolder());
}

// ValuesIn makes one test instance for each row of notificationCases, and PrintTo names the
// instance after that row.
INSTANTIATE_TEST_SUITE_P(Cases, JobNotification, ::testing::ValuesIn(notificationCases));

} // namespace
} // namespace drevolk::test
