// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace drevolk {

// How a try to talk to the site broke, in the terms that decide whether it reached the site.
struct ContactFailure {
    enum class Break {
        NameNotFound,
        // No route to the site's network or host.
        NoRoute,
        Refused,
        ConnectTimedOut,
        // Reset, or closed, by the other end or the way to it.
        Lost,
        // Nothing arrived for too long.
        Silent,
        // Anything else: a refused answer, a local fault.
        Other,
    };
    Break how = Break::Other;
    // A whole response head had arrived before it broke.
    bool answered = false;
};

// Whether the try never reached the site, so waiting for the network is the answer: only a site
// that has answered decides, and only a break of the way there waits.
bool couldNotReach(const ContactFailure& failure);

} // namespace drevolk
