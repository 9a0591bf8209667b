#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package of a build folder whose programs are built, as README says, into OUT_DIR
# for the package tests that follow.
#   make_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build_dir=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB -B "$out" --config "$build_dir/CPackConfig.cmake" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log" >&2
    echo "FAIL: cpack could not make the package" >&2
    exit 1
fi
package=$(find "$out" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || { echo "FAIL: cpack made no package" >&2; exit 1; }
echo "$package"
