// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/form1.h"
#include "fetch/wexws_http.h"

#include <QTime>

namespace drevolk {

namespace {

constexpr const char* WaitingStatus = "Waiting for the network...";

std::string waitingToolTip(const std::string& reason, std::int64_t nextTryMs)
{
    const QString at = QTime::currentTime()
                           .addMSecs(static_cast<int>(nextTryMs))
                           .toString(QStringLiteral("HH:mm:ss"));
    return reason + "\nNext try at " + at.toStdString() + ", or as soon as the network is back.";
}

} // namespace

// The job and its line wait: it is still the running job, so nothing behind it starts and
// nothing fails. CANCEL ends it, as in any stage before the conversion.
void Form1::showNetworkWait(const std::string& reason, std::int64_t nextTryMs)
{
    if (!networkWait_ || networkWait_->job != line_.runningId())
        networkWait_ = NetworkWaitShown{line_.runningId(), statusNote_};
    SetStatus(WaitingStatus);
    controls_.SB1.setToolTipText(waitingToolTip(reason, nextTryMs));
}

void Form1::endNetworkWait()
{
    if (!networkWait_)
        return;
    const NetworkWaitShown shown = *std::exchange(networkWait_, std::nullopt);
    if (shown.job != line_.runningId())
        return;
    SetStatus(shown.status);
    controls_.SB1.setToolTipText("");
}

void Form1::Wsc_waitingForNetwork(const std::string& reason, std::int64_t nextTryMs)
{
    if (line_.runs(JobStage::Page))
        showNetworkWait(reason, nextTryMs);
}

void Form1::DownYouTube_DownloadWaiting(const std::string& SaveFile, const std::string& reason,
                                        std::int64_t nextTryMs)
{
    if (line_.runs(JobStage::Download) && lstDownload_.IndexOfFlv(SaveFile) != 0)
        showNetworkWait(reason, nextTryMs);
}

} // namespace drevolk
