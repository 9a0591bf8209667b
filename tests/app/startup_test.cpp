// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1_fixture.h"

#include <filesystem>

namespace drevolk::test {
namespace {

using Startup = Form1Test;

// After the fixture's start the window is shown and the timer runs, the bar is empty and the
// status reads "Ready". The download folder exists, no job or hover flag is set, Timer1 is off and
// no box was shown. The back colour is compared as the given number.
TEST_F(Startup, LeavesTheWindowReady)
{
    EXPECT_TRUE(window.shown);
    EXPECT_EQ(time1.interval(), 1500);
    EXPECT_TRUE(time1.isEnabled());
    EXPECT_EQ(pb1.value, 0);
    EXPECT_EQ(pb1.text, "0 %");
    EXPECT_EQ(window.backColor, 15933209);
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_EQ(form.state().DownloadFolder, downloadFolder());
    EXPECT_TRUE(std::filesystem::is_directory(downloadFolder()));
    EXPECT_FALSE(form.state().IsConverting);
    EXPECT_EQ(form.state().ConversionPhase, 0);
    EXPECT_FALSE(form.state().xon);
    EXPECT_FALSE(form.state().dashon);
    EXPECT_FALSE(Timer1.isEnabled());
    EXPECT_TRUE(messageBox.shown.empty());
}

// Loading again over an existing folder keeps the files in it.
TEST_F(Startup, KeepsAnExistingFolderAndItsFiles)
{
    writeFile(downloaded("kept.mp3"));
    form.Form_Load();
    EXPECT_TRUE(std::filesystem::exists(downloaded("kept.mp3")));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
}

// First the folder is removed, and a load makes it again. Then a plain file takes its place, and
// the load leaves that file as it is, still sets "Ready" and shows no box.
TEST_F(Startup, MakesAMissingFolderAndBearsAFileInItsPlace)
{
    std::filesystem::remove_all(downloadFolder());
    form.Form_Load();
    EXPECT_TRUE(std::filesystem::is_directory(downloadFolder()));

    std::filesystem::remove_all(downloadFolder());
    writeFile(downloadFolder(), "not a folder");
    // The status is cleared first, so the "Ready" checked below can only come from this load.
    SB1.setSimpleText("");
    form.Form_Load();
    EXPECT_TRUE(std::filesystem::is_regular_file(downloadFolder()));
    EXPECT_EQ(SB1.SimpleText(), "Ready");
    EXPECT_TRUE(messageBox.shown.empty());
}

} // namespace
} // namespace drevolk::test
