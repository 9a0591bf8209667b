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

} // namespace

void Form1::showBox(const std::string& text, MessageStyle style, const std::string& title)
{
    ++boxesOpen_;
    controls_.messageBox.show(text, style, title);
    --boxesOpen_;
    requestLineMove();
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
    const std::string address = job->address;
    controls_.txturl.setText(address);
    // A job that could not be saved is never started. The folder is made, or made again, now.
    if (!adoptDownloadFolder()) {
        const std::string problem = downloadFolderProblem_;
        line_.end(JobEnd::NotStarted, {}, problem);
        drawLine();
        showBox("Nowhere to save the download. " + problem, MessageStyle::Critical, "Error");
        return;
    }
    // The detail of an earlier job would be taken for this one's.
    controls_.SB1.setToolTipText("");
    statusNote_.clear();
    if (line_.runs(JobStage::Box) || line_.runs(JobStage::Conversion)) {
        drawLine();
        takeUpKeptVideo();
        return;
    }
    drawLine();
    state_.IsConverting = false;
    // A fetch that fails at once reports it before geturl returns, and ends the job then.
    Wsc_.geturl(address);
}

} // namespace drevolk
