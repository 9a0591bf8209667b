// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace drevolk::test {

// How to run a command in a mount namespace of its own here (as root, or in a user namespace), or
// nothing when this machine allows none.
QStringList mountNamespacePrefix();

} // namespace drevolk::test
