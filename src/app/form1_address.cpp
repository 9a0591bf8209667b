// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_tidying.h"
#include "app/form1.h"
#include "app/pasted_addresses.h"

namespace drevolk {

void Form1::command1_Click()
{
    controls_.command1.setPicture(Picture::command1on);
    if (!offerTyped())
        return;
    // Nothing runs and nothing holds the window: the job starts now, as the click asks.
    if (!jobRuns() && boxesOpen_ == 0 && line_.waiting().size() == 1) {
        startNextJob();
        return;
    }
    // It waits its turn; the box is free for the next address.
    controls_.txturl.setText("http://");
    requestLineMove();
}

void Form1::txturl_Enter()
{
    if (controls_.command1.isEnabled()) {
        command1_Click();
        return;
    }
    if (offerTyped()) {
        controls_.txturl.setText("http://");
        requestLineMove();
    }
}

bool Form1::offerTyped()
{
    const std::string address = tidiedAddress(controls_.txturl.text());
    controls_.txturl.setText(address);
    if (leaving_)
        return false;
    const std::optional<std::string> refusal = line_.add(address);
    if (refusal) {
        showBox(*refusal, MessageStyle::Critical, "Error");
        return false;
    }
    drawLine();
    return true;
}

std::optional<std::string> Form1::takeAddress(const std::string& address)
{
    if (leaving_)
        return "The program is closing";
    std::optional<std::string> refusal = line_.add(tidiedAddress(address));
    if (!refusal) {
        drawLine();
        requestLineMove();
    }
    return refusal;
}

void Form1::pasteAddresses(const std::string& text)
{
    const std::vector<std::string> addresses = addressesIn(text);
    if (addresses.size() == 1) {
        // One address is what the box is for: the user sends it.
        controls_.txturl.setText(addresses.front());
        return;
    }
    std::string refused;
    for (const std::string& address : addresses)
        if (const std::optional<std::string> refusal = takeAddress(address))
            refused += (refused.empty() ? "" : "\n") + address + ": " + *refusal;
    if (!refused.empty())
        showBox(refused, MessageStyle::Critical, "Error");
}

} // namespace drevolk
