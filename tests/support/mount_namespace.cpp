// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/mount_namespace.h"

#include <QProcess>

namespace drevolk::test {

// Tries each prefix in turn by running `true` under it, and returns the first one that exits
// normally with code 0. Returns an empty list when neither works. The first prefix needs root; the
// second maps the caller to root inside a new user namespace.
QStringList mountNamespacePrefix()
{
    const QStringList candidates[] = {
        {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
         QStringLiteral("private")},
        {QStringLiteral("unshare"), QStringLiteral("--user"), QStringLiteral("--map-root-user"),
         QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")},
    };
    for (const QStringList& prefix : candidates) {
        QProcess probe;
        probe.start(prefix.first(), prefix.mid(1) + QStringList{QStringLiteral("true")});
        // The check fails when unshare cannot start, crashes, runs past 60 seconds or is refused.
        // Any of these moves on to the next prefix.
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
            probe.exitCode() == 0)
            return prefix;
    }
    return {};
}

} // namespace drevolk::test
