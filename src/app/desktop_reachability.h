// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/reachability.h"

namespace drevolk {

// What the desktop's network service says about the network, where the platform has a backend
// that can tell; elsewhere it says nothing.
class DesktopReachability : public Reachability {
    Q_OBJECT
public:
    explicit DesktopReachability(QObject* parent = nullptr);
};

} // namespace drevolk
