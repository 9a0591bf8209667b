// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

namespace drevolk {

void Form1::drawLine()
{
    const LineView view = lineView(line_, statusNote_);
    controls_.command1.setEnabled(view.command1Enabled);
    controls_.cmdCancel.setEnabled(view.cmdCancelEnabled);
    // The status text alone is set only when it changes.
    if (controls_.SB1.SimpleText() != view.status)
        controls_.SB1.setSimpleText(view.status);
    controls_.SB1.setSecondPanel(view.waitingCount, view.waitingList);
    emit lineDrawn();
}

void Form1::moveJob(JobStage stage)
{
    line_.moveTo(stage);
    // The former stage's note is cleared first, so the redraw does not show it beside the new
    // stage.
    statusNote_.clear();
    drawLine();
}

} // namespace drevolk
