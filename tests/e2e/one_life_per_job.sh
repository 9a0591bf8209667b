#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: every address that reaches the window ends in one job log line, or is kept for the
# next start. The quit symbol with a download running and two addresses waiting keeps all three,
# unlogged, and the program is gone within 2 s with nothing of it left running; two addresses
# handed over while the "Drevolk" box is up are in the line, and SIGTERM keeps them; a paste of two
# lines into the address box makes two jobs, each its MP3, in turn.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 4
start_site --page "run=Running" --video "run=$work/clip.flv" \
    --page "a=First Waiting" --video "a=$work/clip.flv" \
    --page "b=Second Waiting" --video "b=$work/clip.flv" \
    --page "box=Boxed" --video "box=$work/clip.flv" \
    --page "p1=First Pasted" --video "p1=$work/clip.flv" \
    --page "p2=Second Pasted" --video "p2=$work/clip.flv" --drip 8000
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"
watch="http://www.youtube.com/watch?v="

hand_over() {
    timeout 30 "$work/app/drevolk" "$1" >>"$ARTIFACTS/later.log" 2>&1 ||
        fail "the later start with $1 failed"
}
# new_lines BEFORE: the job log's lines after the first BEFORE, as address and outcome.
new_lines() { tail -n +$(($1 + 1)) "$job_log" | awk -F'\t' '{ print $2 " " $4 }'; }
nothing_left() { ! pgrep -f "$work/app/" >/dev/null; }

echo "-- the quit symbol with a download running and two waiting"
start_program "$work/app" "${watch}run"
lines_before=$(job_log_lines)
wait_until 30 downloading || fail "the first job did not start its download"
hand_over "${watch}a"
hand_over "${watch}b"
screenshot two-waiting
click_at 377 41
started_at=$SECONDS
wait_until 2 program_left || fail "the program was still there 2 s after the quit symbol"
collect_program
wait_until 2 nothing_left || fail "left running: $(pgrep -af "$work/app/")"
[ -z "$(new_lines "$lines_before")" ] ||
    fail "the job log after the quit symbol: $(new_lines "$lines_before")"
[ "$(kept_jobs | cut -d' ' -f1)" = "${watch}run
${watch}a
${watch}b" ] || fail "the line on disk after the quit symbol: $(kept_jobs)"
forget_kept_jobs
leftovers=$(find "$folder" -mindepth 1 -not -name '.*')
[ -z "$leftovers" ] || fail "left after the quit symbol: $leftovers"
echo "left in $((SECONDS - started_at)) s"

echo "-- two hand-overs while the box is up, then SIGTERM"
start_program "$work/app" "${watch}box"
lines_before=$(job_log_lines)
wait_until 60 box_found Drevolk || fail "no box announced the finished download"
hand_over "${watch}a"
hand_over "${watch}b"
screenshot box-and-two-waiting
kill -TERM "$program_pid"
wait_until 2 program_left || fail "the program was still there 2 s after SIGTERM"
collect_program
[ -z "$(new_lines "$lines_before")" ] || fail "the job log after SIGTERM: $(new_lines "$lines_before")"
[ "$(kept_jobs)" = "${watch}box 3 $folder/Boxed.flv
${watch}a 0 
${watch}b 0 " ] || fail "the line on disk after SIGTERM: $(kept_jobs)"
forget_kept_jobs
[ -f "$folder/Boxed.flv" ] || fail "the whole FLV of the boxed job is gone"
rm -f "$folder/Boxed.flv"

echo "-- a paste of two lines into the address box"
start_program "$work/app"
lines_before=$(job_log_lines)
printf '%s\n%s\n' "${watch}p1" "${watch}p2" | xclip -quiet -selection clipboard &
started_pids+=($!)
type_address ""
xdotool key ctrl+v
close_box Drevolk 120 || fail "the first pasted address made no job"
wait_until 60 [ -f "$folder/First Pasted.mp3" ] || fail "no MP3 for the first pasted address"
close_box Drevolk 120 || fail "the second pasted address made no job"
wait_until 60 [ -f "$folder/Second Pasted.mp3" ] || fail "no MP3 for the second pasted address"
# The job's line follows its MP3 by a moment.
pasted_jobs_logged() {
    [ "$(new_lines "$lines_before")" = "${watch}p1 Converted
${watch}p2 Converted" ]
}
wait_until 10 pasted_jobs_logged || fail "the job log after the paste: $(new_lines "$lines_before")"
echo "PASS"
