// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/network_wait.h"

#include <chrono>
#include <string>
#include <vector>

namespace drevolk {

// How long a download may wait and how it takes up a dropped connection. The program uses the
// defaults; tests shorten them.
struct ReadLimits {
    // For the connection in all, each address of a name tried in turn.
    std::chrono::milliseconds connect{30000};
    // A read that receives no byte for this long has failed.
    std::chrono::milliseconds silence{60000};
    // Wait before each further try after a cut; their number is the number of further tries.
    std::vector<std::chrono::milliseconds> backOff{std::chrono::seconds(1), std::chrono::seconds(2),
                                                   std::chrono::seconds(4),
                                                   std::chrono::seconds(8)};
    // How long a read that cannot reach the site waits for the network, and how often it tries.
    WaitLimits networkWait;
    long maxRedirects = 10;
    // "HOST:PORT:ADDRESS[,ADDRESS...]" entries that stand before the name service; the program has
    // none.
    std::vector<std::string> addressesOfNames;
    // A file of certificates trusted instead of the system's; empty: the system's.
    std::string trustedCertificates;
};

} // namespace drevolk
