// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/contact_failure.h"

namespace drevolk {

bool couldNotReach(const ContactFailure& failure)
{
    // An answered try, or an Other break, never waits, however it broke.
    return !failure.answered && failure.how != ContactFailure::Break::Other;
}

} // namespace drevolk
