#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: two monitors of different density on one X screen. Moved from the 1x monitor onto the
# 2x one, the window doubles its size in pixels and shows its whole face there, down to the status
# band in its far corner; moved back, it is as it was.
source "$(dirname "$0")/begin.sh"

start_xvfb 2048x768
two_monitors
export QT_SCREEN_SCALE_FACTORS="LEFT=1;RIGHT=2"
app=$work/app
install_program "$BIN_DIR" "$app"
# The window opens on the monitor under the pointer.
xdotool mousemove 100 100
start_program "$app"

# status_band_at SHOT X Y: the status line's light band is drawn at that pixel of the window.
status_band_at() {
    local r g b
    read -r r g b < <(pixel "$1" "$2" "$3")
    echo "$1 at $2,$3: $r $g $b"
    [ "$r" -gt 180 ] && [ "$g" -gt 180 ] && [ "$b" -gt 180 ]
}

echo "-- on the 1x monitor: 400x280, the status band in its lower corners"
wait_until 10 size_is 400x280 || fail "the window opened $(window_size) on the 1x monitor"
shot at-1x
status_band_at at-1x 4 274 && status_band_at at-1x 394 274 || fail "no status band at 1x"

echo "-- on the 2x monitor: twice the pixels, the whole face drawn"
xdotool windowmove "$main_window" 1100 100
wait_until 10 size_is 800x560 || fail "the window is $(window_size) on the 2x monitor, not 800x560"
sleep 0.5
shot at-2x
status_band_at at-2x 8 548 && status_band_at at-2x 790 548 || fail "no status band at 2x"

echo "-- back on the 1x monitor"
xdotool windowmove "$main_window" 100 100
wait_until 10 size_is 400x280 || fail "the window is $(window_size) back on the 1x monitor"
sleep 0.5
shot back-at-1x
status_band_at back-at-1x 4 274 && status_band_at back-at-1x 394 274 ||
    fail "no status band back at 1x"
echo "PASS"
