// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "common/settings.h"

namespace drevolk {

void Form1::command1_MouseDown()
{
    controls_.command1.setPicture(Picture::command1on);
    controls_.command1.Refresh();
    controls_.window.Refresh();
}

void Form1::command1_MouseUp()
{
    controls_.command1.setPicture(Picture::Command1off);
    controls_.command1.Refresh();
    controls_.window.Refresh();
}

void Form1::cmdCancel_MouseDown()
{
    controls_.cmdCancel.setPicture(Picture::cmdcancelon);
}

void Form1::cmdCancel_MouseUp()
{
    controls_.cmdCancel.setPicture(Picture::cmdCanceloff);
}

void Form1::Command5_MouseDown()
{
    controls_.Command5.setPicture(Picture::command5on);
}

void Form1::Command5_MouseUp()
{
    controls_.Command5.setPicture(Picture::Command5off);
}

void Form1::Command5_Click()
{
    // The folder to show is made, as a job would make it, when it is missing.
    if (!adoptDownloadFolder()) {
        controls_.messageBox.show("Cannot show the download folder. " + downloadFolderProblem_,
                                  MessageStyle::Critical, "Error");
        return;
    }
    const std::string folder = state_.DownloadFolder;
    controls_.desktop.openFolder(folder, [this, folder](const std::string& why) {
        controls_.messageBox.show("Cannot show the download folder " + folder + ": " + why,
                                  MessageStyle::Critical, "Error");
    });
}

void Form1::Image1_MouseMove()
{
    if (state_.xon)
        return;
    controls_.Image1.setPicture(Picture::imxon);
    state_.xon = true;
}

void Form1::Image2_MouseMove()
{
    if (state_.dashon)
        return;
    controls_.Image2.setPicture(Picture::imdashon);
    state_.dashon = true;
}

// A lit image goes out at the next tick, whether or not the mouse has left it.
void Form1::time1_Timer()
{
    if (state_.xon) {
        controls_.Image1.setPicture(Picture::imxoff);
        state_.xon = false;
        controls_.Image1.Refresh();
    }
    if (state_.dashon) {
        controls_.Image2.setPicture(Picture::imdashoff);
        state_.dashon = false;
        controls_.Image2.Refresh();
    }
}

// The program leaves at once, by the same road as every other way out.
void Form1::Image1_Click()
{
    Form_QueryUnload();
    Form_Unload();
    controls_.window.End();
}

void Form1::Image2_Click()
{
    controls_.window.minimize();
}

void Form1::Image3_Click()
{
    gosite();
}

void Form1::gosite()
{
    controls_.desktop.openUrl(std::string(HomePageAddress));
}

void Form1::Form_MouseMove(bool leftButtonOnly)
{
    if (leftButtonOnly)
        controls_.window.startDrag();
}

void Form1::Form_LostFocus()
{
    controls_.window.minimize();
}

} // namespace drevolk
