#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian finds no error and no warning in the Debian package. Only an optimised build without
# sanitizers is what a package is made from: any other build skips, since its binaries lack the
# checked calls that need optimisation.
#   package_lintian.sh PACKAGE_DIR BUILD_TYPE SANITIZED
set -euo pipefail
case $2 in
Release | RelWithDebInfo | MinSizeRel)
    [ "$3" = OFF ] || { echo "SKIP: a sanitized build is not what the package is made from"; exit 77; }
    ;;
*) echo "SKIP: a ${2:-plain} build is not what the package is made from"; exit 77 ;;
esac
package=$(find "$1" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || { echo "FAIL: no package in $1" >&2; exit 1; }
# Information tags are shown too, so a reader sees all lintian says; only errors and warnings fail.
lintian --display-info --fail-on error,warning "$package"
echo "PASS: lintian has no error and no warning"
