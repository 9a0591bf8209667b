#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package holds the program with its converter and its installed marker, the command, the desktop entry, the icon,
# the AppStream description, the manual page, the licence and the changelog; it depends on the
# library versions its binaries need and on ffmpeg, and recommends the Wayland platform plugin; its
# changelog's latest entry is its version.
#   package_contents.sh PACKAGE_DIR
set -euo pipefail
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
package=$(find "$1" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || fail "no package in $1"
contents=$(dpkg-deb --contents "$package" | awk '{print $6}')
echo "$contents"
# The marker beside the program tells it that it is installed, so it never writes into its folder.
for path in ./usr/libexec/drevolk/drevolk ./usr/libexec/drevolk/avf.dll \
    ./usr/libexec/drevolk/avf-check.so \
    ./usr/libexec/drevolk/installed ./usr/bin/drevolk \
    ./usr/share/applications/drevolk.desktop ./usr/share/icons/hicolor/scalable/apps/drevolk.svg \
    ./usr/share/metainfo/org.drevolk.drevolk.metainfo.xml ./usr/share/man/man1/drevolk.1.gz \
    ./usr/share/doc/drevolk/copyright ./usr/share/doc/drevolk/changelog.gz; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done

depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
# Versioned entries come from dpkg-shlibdeps reading the binaries; a hand-written list had none.
for needed in 'libc6 (>= ' 'libstdc++6 (>= ' 'libqt6widgets6 (>= ' 'libqt6svg6 (>= ' ffmpeg; do
    grep -qF "$needed" <<<"$depends" || fail "Depends lacks \"$needed\""
done
recommends=$(dpkg-deb --field "$package" Recommends)
echo "Recommends: $recommends"
# A Wayland session runs the window natively only with Qt's Wayland platform plugin.
grep -qE '(^|, )qt6-wayland(,|$)' <<<"$recommends" || fail "Recommends lacks qt6-wayland"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb --fsys-tarfile "$package" | tar -x -C "$work" ./usr/share/doc/drevolk/changelog.gz
zcat "$work/usr/share/doc/drevolk/changelog.gz" >"$work/changelog"
version=$(dpkg-deb --field "$package" Version)
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$version" ] ||
    fail "the changelog's latest entry is $logged, the package is $version"
echo PASS
