#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the window under a real window manager. A drag by the face ends with the release: the
# pointer moved on afterwards leaves the window where it was let go, and the next clicks reach
# their controls and start a job. A later start brings the window forward, carrying its startup id.
source "$(dirname "$0")/begin.sh"
start_site --page "slow1=Slow One" --video-size slow1=50000000 --drip 200000
start_xvfb
start_window_manager
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"
start_program "$work/app"
wait_until 10 managed "$main_window" || fail "openbox did not take the window"

settled() {
    local first
    first=$(window_position)
    sleep 0.3
    position_is "$first"
}
wait_until 10 settled || fail "the window does not keep still"

echo "-- a drag by the face moves the window as far as the pointer goes once the move began"
xdotool mousemove --window "$main_window" 40 130
sleep 0.3
before=$(window_position)
IFS=, read -r x y <<<"$before"
xdotool mousedown 1
sleep 0.2
# The first movement starts the manager's move, which follows the pointer from there.
xdotool mousemove_relative -- 1 1
sleep 0.3
xdotool mousemove_relative -- 49 24
sleep 0.2
xdotool mousemove_relative -- 50 25
sleep 0.3
xdotool mouseup 1
released="$((x + 99)),$((y + 49))"
wait_until 5 position_is "$released" ||
    fail "the window went from $before to $(window_position), not by 99,49"
screenshot released

echo "-- after the release the window stays where it was let go"
for step in "60 40" "-30 70" "120 -20" "-80 -60"; do
    # shellcheck disable=SC2086
    xdotool mousemove_relative -- $step
    sleep 0.3
done
screenshot pointer-moved-on
position_is "$released" || fail "the window followed the pointer after the release: $(window_position)"

echo "-- the next clicks reach their controls: the address box, then DOWNLOAD starts the job"
type_address "http://www.youtube.com/watch?v=slow1"
position_is "$released" || fail "the click on the address box moved the window: $(window_position)"
click_at 300 130
wait_until 30 downloading || fail "the click on DOWNLOAD did not start the job"
position_is "$released" || fail "the click on DOWNLOAD moved the window: $(window_position)"
screenshot downloading

echo "-- another window takes the keyboard; a later start brings the window forward"
xmessage -name other "another program" >"$ARTIFACTS/xmessage.log" 2>&1 &
started_pids+=($!)
other_active() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null) || return 1
    [ "$active" != "$main_window" ] && [ -n "$active" ]
}
wait_until 10 other_active || fail "the other window did not take the keyboard"
# Spy on the root window, where the end of the later start's launch feedback is announced.
xev -root -event property >"$ARTIFACTS/root-events.log" 2>&1 &
started_pids+=($!)
sleep 0.5
startup_id="launcher-1-host-drevolk-0_TIME0"
DESKTOP_STARTUP_ID=$startup_id timeout 30 "$work/app/drevolk" >>"$ARTIFACTS/later.log" 2>&1 ||
    fail "the later start did not hand over"
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main_window" ]; }
wait_until 10 managed "$main_window" || fail "the hand-over left the window down"
wait_until 10 window_active || fail "the hand-over did not give the window the keyboard"
xprop -id "$main_window" _NET_STARTUP_ID | grep -qF "\"$startup_id\"" ||
    fail "the window does not carry the later start's id: $(xprop -id "$main_window" _NET_STARTUP_ID)"
announced() { grep -q '_NET_STARTUP_INFO_BEGIN' "$ARTIFACTS/root-events.log"; }
wait_until 5 announced || fail "the end of the later start's launch feedback was not announced"
screenshot brought-forward
for log in drevolk later; do
    [ ! -s "$ARTIFACTS/$log.log" ] || fail "a start warned: $(cat "$ARTIFACTS/$log.log")"
done
echo "PASS"
