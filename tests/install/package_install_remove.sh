#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# dpkg installs the package into a throwaway root with its own package database (this machine's
# list of installed packages, so the dependencies are judged as they would be here, but none of
# their files), the installed command answers --version, and removing the package leaves nothing
# of it in that root.
#   package_install_remove.sh PACKAGE_DIR
set -euo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
package=$(find "$1" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || fail "no package in $1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
# Each listed package owns no file in this root.
(cd "$root/var/lib/dpkg/info" &&
    find /var/lib/dpkg/info -name '*.list' -printf '%f\0' | xargs -0 -r touch)
: >"$root/var/lib/dpkg/available"
in_root() { dpkg --root="$root" --log="$root/var/log/dpkg.log" --force-not-root "$@"; }
# What the root holds besides dpkg's own records.
leftovers() { find "$root" -mindepth 1 -path "$root/var" -prune -o -print | sort; }

in_root --install "$package" || fail "dpkg could not install the package"
in_root --status drevolk | grep -qx 'Status: install ok installed' || fail "dpkg does not list it"
version=$(dpkg-deb --field "$package" Version)
answer=$(env -u DISPLAY "$root/usr/bin/drevolk" --version) || fail "drevolk --version failed"
echo "drevolk --version: $answer"
[ "$answer" = "drevolk $version" ] || fail "drevolk --version says \"$answer\", not $version"
[ -n "$(leftovers)" ] || fail "nothing was installed"

in_root --remove drevolk || fail "dpkg could not remove the package"
left=$(leftovers)
[ -z "$left" ] || fail "the removed package left: $left"
in_root --status drevolk 2>/dev/null | grep -q '^Status: .* installed$' &&
    fail "dpkg still lists it after removal"
echo "PASS: installed, answered, removed without a trace"
