#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the window opens where its user left it, whether the program left by the close image
# or by a signal; a kept place off every present screen gives way to the middle of the monitor
# under the pointer.
source "$(dirname "$0")/begin.sh"

start_xvfb 2048x768
two_monitors
app=$work/app
install_program "$BIN_DIR" "$app"
place_file="$XDG_CONFIG_HOME/drevolk/window.conf"
xdotool mousemove 100 100

# quit_by_close_image: a click on the power symbol, which ends the program at once.
quit_by_close_image() {
    click_at 377 41
    wait_until 5 program_left || fail "the close image did not end the program"
    collect_program
}
quit_by_signal() {
    kill -TERM "$program_pid"
    wait_until 5 program_left || fail "SIGTERM did not end the program"
    collect_program
}
# start_expecting WHERE: a new start opens the window at WHERE.
start_expecting() {
    start_program "$app"
    wait_until 5 position_is "$1" || fail "the window opened at $(window_position), not at $1"
    echo "opened at $1"
}

echo "-- the first start, with no place kept: the middle of the monitor under the pointer"
start_expecting 312,244

echo "-- moved, rested, quit by the close image: the next start opens there"
xdotool windowmove "$main_window" 1500 300
wait_until 5 position_is 1500,300 || fail "the window did not move"
sleep 1
quit_by_close_image
start_expecting 1500,300

echo "-- moved and quit at once by a signal: the next start opens there"
xdotool windowmove "$main_window" 700 400
wait_until 5 position_is 700,400 || fail "the window did not move"
quit_by_signal
start_expecting 700,400

echo "-- straddling the two monitors is a place on the screens"
xdotool windowmove "$main_window" 900 20
wait_until 5 position_is 900,20 || fail "the window did not move"
quit_by_close_image
start_expecting 900,20
quit_by_signal

echo "-- a kept place off every screen, or partly off: the middle of the monitor under the pointer"
for kept in "3000 100" "-600 50" "1800 600"; do
    printf '[window]\nposition=@Point(%s)\n' "$kept" >"$place_file"
    xdotool mousemove 1500 500
    start_expecting 1336,244
    quit_by_signal
done
xdotool mousemove 100 100
printf '[window]\nposition=@Point(3000 100)\n' >"$place_file"
start_expecting 312,244
quit_by_signal

echo "-- a kept place that is not one: the middle"
printf 'not a settings file\0\n' >"$place_file"
start_expecting 312,244
echo "PASS"
