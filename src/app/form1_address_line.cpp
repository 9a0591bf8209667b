// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"

#include <QThread>
#include <QTimer>
#include <utility>

namespace drevolk {
namespace {

// How often a waiting address looks whether the box that holds the window up is gone.
constexpr int RetryMs = 100;

} // namespace

void Form1::takeAddress(const std::string& address)
{
    // While a job runs, the address waits in the line; otherwise it goes through the box and
    // DOWNLOAD.
    if (jobRunning()) {
        addToLine(address);
        return;
    }
    controls_.txturl.setText(address);
    command1_Click();
}

void Form1::pasteAddresses(const std::string& text)
{
    std::vector<std::string> addresses = addressesIn(text);
    // With nothing running, the first address fills the box without being sent, and the rest join
    // the line; an empty text clears the box.
    if (!jobRunning()) {
        controls_.txturl.setText(addresses.empty() ? std::string() : addresses.front());
        if (!addresses.empty())
            addresses.erase(addresses.begin());
    }
    for (const std::string& address : addresses)
        addToLine(address);
}

void Form1::txturl_Enter()
{
    if (!jobRunning()) {
        command1_Click();
        return;
    }
    addToLine(controls_.txturl.text());
    // The box is free for the next address.
    controls_.txturl.setText("http://");
}

bool Form1::jobRunning() const
{
    // A page being fetched, or DOWNLOAD switched off, counts as a running job.
    return fetching_.has_value() || !controls_.command1.isEnabled();
}

void Form1::addToLine(const std::string& address)
{
    const auto running = [&](const std::string& other) { return sameAddress(address, other); };
    // An address already being fetched, or matching any row's page, is dropped without a word.
    if (fetching_ && running(*fetching_))
        return;
    for (int i = 1; i <= lstDownload_.Count(); ++i)
        if (running(lstDownload_.Item(i).watchPage))
            return;
    if (line_.add(address))
        showLine();
}

void Form1::showLine()
{
    const auto& waiting = line_.waiting();
    std::string list;
    for (const std::string& address : waiting)
        list += (list.empty() ? "" : "\n") + address;
    // Three waiting addresses show "3 waiting", with the addresses one per line as the panel's
    // list.
    controls_.SB1.setSecondPanel(waiting.empty() ? "" : std::to_string(waiting.size()) + " waiting",
                                 list);
}

void Form1::requestLineMove()
{
    // exchange returns the old flag, so only the first request before moveLine runs queues a call.
    if (line_.waiting().empty() || std::exchange(lineMovePending_, true))
        return;
    QMetaObject::invokeMethod(this, &Form1::moveLine, Qt::QueuedConnection);
}

void Form1::moveLine()
{
    // Inside a modal box's loop the window is held up: a job started now would run beneath it.
    if (QThread::currentThread()->loopLevel() > 1) {
        // The flag stays set while retrying, so further requests queue no second call.
        QTimer::singleShot(RetryMs, this, &Form1::moveLine);
        return;
    }
    lineMovePending_ = false;
    if (jobRunning())
        return;
    // The next address leaves the line and starts through the box as a click would.
    const std::optional<std::string> next = line_.takeNext();
    if (!next)
        return;
    showLine();
    controls_.txturl.setText(*next);
    command1_Click();
}

void Form1::abandonLine()
{
    // Each waiting address is logged as not started, with no file, before the panel is cleared.
    for (const std::string& address : line_.takeAll())
        noteJobEnd(address, "", "Not started", "The program was closed");
    showLine();
}

} // namespace drevolk
