#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the window manager's close while a box of the window is up is never refused. With the
# "Drevolk" box announcing a finished download, the program leaves at once by its one way out: the
# job is kept for the next start, not logged, its FLV stays, no MP3 is made. With an "Error" box up, it
# leaves as well, and no job line is written.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 2
start_site_for_ways "Closed by" "$work/clip.flv" manager
start_xvfb
start_window_manager
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"

# close_under_box TITLE: the manager is asked to close the main window, not the box; the program
# is gone within 3 s, well before a manager would offer to kill it.
close_under_box() {
    wait_until 60 box_found "$1" || fail "no $1 box came up"
    managed "$main_window" || fail "openbox does not manage the window"
    screenshot "box-$1"
    wmctrl -i -c "$main_window"
    wait_until 3 program_left || fail "the manager's close was refused with the $1 box up"
    collect_program
    [ "$status" -eq 0 ] || fail "the program left with status $status"
}

echo "-- the manager's close with the Drevolk box up"
start_program "$work/app"
lines_before=$(job_log_lines)
type_address "http://www.youtube.com/watch?v=manager"
click_at 300 130
close_under_box Drevolk
[ -f "$folder/Closed by manager.flv" ] || fail "the FLV is gone"
leftovers=$(find "$folder" -mindepth 1 \( -name '*.mp3' -o -name '.*' \))
[ -z "$leftovers" ] || fail "left after the close: $leftovers"
expect_kept_job "$folder/Closed by manager.flv" "$lines_before" "the manager's close"

echo "-- the manager's close with an Error box up"
start_program "$work/app"
lines_before=$(job_log_lines)
type_address "not an address"
click_at 300 130
close_under_box Error
[ "$(job_log_lines)" -eq "$lines_before" ] || fail "a job line for no job: $(tail -n 1 "$job_log")"
echo "PASS"
