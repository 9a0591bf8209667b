// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

namespace drevolk {

void Form1::takeAddress(const std::string& address)
{
    controls_.txturl.setText(address);
    // DOWNLOAD cannot be clicked while a job runs: the address waits for the user to click it.
    if (!controls_.command1.isEnabled()) {
        addressWaiting_ = true;
        return;
    }
    command1_Click();
}

} // namespace drevolk
