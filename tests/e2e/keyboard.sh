#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the real window under a real X server, driven by keys alone. Tab reaches DOWNLOAD and
# marks it, Space starts the job, Enter answers the box, and the MP3 is made; Escape during a
# download cancels it.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 4
start_site --page "song1=Blue Song" --video "song1=$work/clip.flv"
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"

# The window holds the keyboard; the address box, first of its controls, takes the keys.
type_by_keys() {
    xdotool windowfocus --sync "$main_window"
    xdotool key ctrl+a
    xdotool type --delay 2 "$1"
}
# Pointer and window both out of the way of the art being compared.
xdotool mousemove 1000 700

echo "-- Tab to DOWNLOAD, Space, Enter on the box: an MP3, with no click and no Enter in the box"
start_program "$work/app"
type_by_keys "http://www.youtube.com/watch?v=song1"
sleep 0.3
shot address-typed
xdotool key Tab
sleep 0.3
shot download-focused
marked=$(differing_pixels address-typed download-focused 201 106 199 48)
echo "DOWNLOAD pixels changed by its focus mark: $marked"
[ "$marked" -gt 200 ] || fail "DOWNLOAD shows no focus mark"
xdotool key space
close_box Drevolk 120 || fail "no box announced the finished download"
wait_until 60 [ -f "$folder/Blue Song.mp3" ] || fail "no MP3 appeared"
wait_until 30 [ ! -e "$folder/Blue Song.flv" ] || fail "the FLV was not removed"
ffprobe -v error -show_entries stream=codec_name -of csv=p=0 "$folder/Blue Song.mp3" | grep -qx mp3 ||
    fail "not an MP3"
[ "$(window_count Error)" -eq 0 ] || fail "an Error box is open"
kill "$program_pid"
wait "$program_pid" || true

echo "-- Escape during a download cancels it"
restart_site --page "slow1=Slow One" --video-size slow1=50000000 --drip 200000
start_program "$work/app"
type_by_keys "http://www.youtube.com/watch?v=slow1"
xdotool key Tab space
wait_until 30 downloading || fail "the download did not start"
sleep 1
expect_download_dropped Escape xdotool key Escape
echo "PASS"
