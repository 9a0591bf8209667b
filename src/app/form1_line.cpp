// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "fetch/wexws_http.h"

#include <QThread>
#include <QTimer>
#include <utility>

namespace drevolk {
namespace {

// How often a waiting job looks whether the box that holds the window up is gone.
constexpr int RetryMs = 100;
// The addresses the line's tooltip lists before it only counts the rest.
constexpr std::size_t ListedWaiting = 10;

} // namespace

void Form1::showBox(const std::string& text, MessageStyle style, const std::string& title)
{
    ++boxesOpen_;
    controls_.messageBox.show(text, style, title);
    --boxesOpen_;
    requestLineMove();
}

void Form1::showLine()
{
    const auto& waiting = line_.waiting();
    if (waiting.empty()) {
        controls_.SB1.setSecondPanel("", "");
        return;
    }
    // A first line of plain words keeps the whole tooltip plain text.
    std::string list = "Waiting, in turn:";
    const std::size_t listed = std::min(waiting.size(), ListedWaiting);
    for (std::size_t i = 0; i < listed; ++i)
        list += "\n" + waiting[i].address;
    if (waiting.size() > listed)
        list += "\nand " + std::to_string(waiting.size() - listed) + " more";
    controls_.SB1.setSecondPanel(std::to_string(waiting.size()) + " waiting", list);
}

void Form1::requestLineMove()
{
    if (leaving_ || jobRuns() || line_.waiting().empty() || std::exchange(lineMovePending_, true))
        return;
    QMetaObject::invokeMethod(this, &Form1::moveLine, Qt::QueuedConnection);
}

void Form1::moveLine()
{
    lineMovePending_ = false;
    // A box of ours asks again when it closes.
    if (boxesOpen_ > 0)
        return;
    // Inside another modal box's loop the window is held up: a job started now would run beneath
    // it.
    if (QThread::currentThread()->loopLevel() > 1) {
        lineMovePending_ = true;
        QTimer::singleShot(RetryMs, this, &Form1::moveLine);
        return;
    }
    startNextJob();
}

void Form1::startNextJob()
{
    if (leaving_)
        return;
    const Job* job = line_.startNext();
    if (job == nullptr)
        return;
    showLine();
    const std::string address = job->address;
    controls_.txturl.setText(address);
    // A job that could not be saved is never started. The folder is made, or made again, now.
    if (!adoptDownloadFolder()) {
        const std::string problem = downloadFolderProblem_;
        line_.end(JobEnd::NotStarted, {}, problem);
        showBox("Nowhere to save the download. " + problem, MessageStyle::Critical, "Error");
        return;
    }
    // The detail of an earlier job would be taken for this one's.
    controls_.SB1.setToolTipText("");
    if (line_.runs(JobStage::Box) || line_.runs(JobStage::Conversion)) {
        takeUpKeptVideo();
        return;
    }
    SetStatus("Downloading");
    state_.IsConverting = false;
    // A fetch that fails at once reports it before geturl returns, and ends the job then.
    Wsc_.geturl(address);
}

} // namespace drevolk
