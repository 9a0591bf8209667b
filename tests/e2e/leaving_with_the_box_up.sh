#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: SIGTERM, SIGINT or SIGHUP while the "Drevolk" box announces a finished download ends the
# program; the job log says the job was interrupted, its FLV stays, and no MP3 is made.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 2
ways=(TERM INT HUP)
start_site_for_ways "Boxed by" "$work/clip.flv" "${ways[@]}"
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"

for way in "${ways[@]}"; do
    title="Boxed by $way"
    echo "-- SIG$way with the box up"
    start_program_int "$work/app"
    lines_before=$(job_log_lines)
    type_address "http://www.youtube.com/watch?v=$way"
    click_at 300 130
    wait_until 60 box_found Drevolk || fail "no box announced the finished download of $title"
    screenshot "box-$way"

    kill -s "$way" "$program_pid"
    wait_until 20 program_left || fail "the program did not leave on SIG$way"
    collect_program

    [ -f "$folder/$title.flv" ] || fail "the FLV of $title is gone"
    leftovers=$(find "$folder" -mindepth 1 \( -name '*.mp3' -o -name '.*' \))
    [ -z "$leftovers" ] || fail "left after SIG$way: $leftovers"
    expect_kept_job "$folder/$title.flv" "$lines_before" "SIG$way"
done
echo "PASS"
