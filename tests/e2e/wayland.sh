#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the window on a headless Wayland compositor (sway), as a user of a Wayland session
# runs it. It appears natively, never through XWayland, with no warning, draws its skin, keeps no
# place of its own, and a later start's xdg-activation token reaches the compositor with the
# window's activation request. sway will not run as root: as root, the compositor and the program
# run as an unprivileged user id. Skips (77), saying why, where there is no compositor to be had.
BIN_DIR=$1
ARTIFACTS=$2
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
skip() {
    echo "SKIP: $*"
    exit 77
}
for tool in sway grim swaymsg setpriv; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    skip "Qt's Wayland platform plugin (qt6-wayland) is not installed"

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
chmod 755 "$work"
chmod a+rwx "$ARTIFACTS"
# An id of no account: the compositor needs none, only not to be root.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=64123 --regid=64123 --clear-groups)
fi
runtime="$work/run"
mkdir "$runtime"
app="$work/app"
install_program "$BIN_DIR" "$app"
chmod -R a+rX "$app"
cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1024x768 position 0 0
default_border none
CONF
chmod a+r "$work/sway.conf"
[ ${#as_user[@]} -eq 0 ] || chown 64123:64123 "$runtime"
chmod 700 "$runtime"

# as_wayland_user COMMAND...: COMMAND in the session, with nothing of this shell's display.
as_wayland_user() {
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY=wayland-1 SWAYSOCK="$runtime/sway.sock" \
        XDG_STATE_HOME="$ARTIFACTS/state" XDG_CONFIG_HOME="$ARTIFACTS/config" "$@"
}
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" \
    SWAYSOCK="$runtime/sway.sock" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$work/sway.conf" >"$ARTIFACTS/sway.log" 2>&1 &
started_pids+=($!)
compositor_up() { as_wayland_user swaymsg -t get_version >/dev/null 2>&1; }
wait_until 20 compositor_up || skip "sway did not start here: $(tail -n 3 "$ARTIFACTS/sway.log")"

# The program's side of the protocol, line by line, goes to its log.
as_wayland_user WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "$app/drevolk" \
    >"$ARTIFACTS/drevolk.log" 2>&1 &
program_pid=$!
started_pids+=($program_pid)

# The window as sway sees it: "SHELL X Y WIDTH HEIGHT".
window_seen() {
    as_wayland_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == "Drevolk" and node.get("app_id") is not None:
        r = node["rect"]
        print(node.get("shell"), r["x"], r["y"], r["width"], r["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}
window_up() { [ -n "$(window_seen)" ]; }

echo "-- the window appears natively"
wait_until 20 window_up || fail "no window named Drevolk appeared on the compositor"
read -r shell x y width height < <(window_seen)
echo "sway sees: $shell at $x,$y, ${width}x$height"
[ "$shell" = xdg_shell ] || fail "the window came through $shell, not natively"
[ "$width" = 400 ] && [ "$height" = 280 ] || fail "the window is ${width}x$height"

echo "-- it draws its skin: the status band"
sleep 1
as_wayland_user grim "$ARTIFACTS/screen.png" || fail "grim took no picture of the screen"
read -r r g b < <(pixel screen $((x + 200)) $((y + 271))) || true
echo "status band: $r $g $b"
[ "$r" -gt 180 ] && [ "$g" -gt 180 ] && [ "$b" -gt 180 ] || fail "no status band where it belongs"

echo "-- a later start's token reaches the compositor with the window's activation request"
token="drevolk-test-token-$$"
as_wayland_user XDG_ACTIVATION_TOKEN="$token" QT_QPA_PLATFORM=wayland timeout 30 "$app/drevolk" \
    >"$ARTIFACTS/later.log" 2>&1 || fail "the later start did not hand over"
activated() { grep -qE "xdg_activation_v1@[0-9]+\.activate\(\"$token\"" "$ARTIFACTS/drevolk.log"; }
wait_until 10 activated || fail "no activation request with the later start's token"
grep -E "xdg_activation_v1@[0-9]+\.activate" "$ARTIFACTS/drevolk.log"

echo "-- no warning, and no place kept: the compositor places the window"
warnings=$(grep -v '^\[' "$ARTIFACTS/drevolk.log" || true)
[ -z "$warnings" ] || fail "the program warned: $warnings"
[ ! -e "$ARTIFACTS/config/drevolk/window.conf" ] || fail "a place was kept on Wayland"

# The compositor here has no pointer: headless sway makes no input device, and Debian offers no
# client of its virtual-pointer protocol, so a drag cannot be given.
echo "not tried: a drag by a virtual pointer (no pointer device on headless sway here)"
echo "PASS"
