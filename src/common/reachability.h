// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace drevolk {

// What the desktop says about the network. This one says nothing, as on a system that cannot
// tell: waiting then rests on its backoff alone.
class Reachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The network was away and is back.
    void networkBack();
};

} // namespace drevolk
