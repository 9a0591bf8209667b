// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop_reachability.h"

#include <QNetworkInformation>

namespace drevolk {

DesktopReachability::DesktopReachability(QObject* parent) : Reachability(parent)
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    // Only a change is reported, so "online" means the network was away and is back.
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                if (reachability == QNetworkInformation::Reachability::Online)
                    emit networkBack();
            });
}

} // namespace drevolk
