#!/usr/bin/env bash
# The Debian package holds the program with its converter, the command, the desktop entry, the icon
# and the AppStream description, and depends on what the program runs on.
set -euo pipefail
build_dir=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cpack -G DEB -B "$out" --config "$build_dir/CPackConfig.cmake" >"$out/cpack.log" ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
package=$(find "$out" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || fail "no package was made"
contents=$(dpkg-deb --contents "$package" | awk '{print $6}')
echo "$contents"
for path in ./usr/libexec/drevolk/drevolk ./usr/libexec/drevolk/avf.dll ./usr/bin/drevolk \
    ./usr/share/applications/drevolk.desktop ./usr/share/icons/hicolor/scalable/apps/drevolk.svg \
    ./usr/share/metainfo/org.drevolk.drevolk.metainfo.xml; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6network6 libqt6svg6 ffmpeg; do
    grep -qw "$needed" <<<"$depends" || fail "the package does not depend on $needed"
done
echo PASS
