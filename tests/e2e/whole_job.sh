#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the real program, clicked through a real X server, turns a watch page of the stand-in
# site into an MP3; an invalid address and a cancelled download are handled as a user expects.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 4
start_site --page "song1=Blue Song" --video "song1=$work/clip.flv"
start_xvfb
install_program "$BIN_DIR" "$work/app"
start_program "$work/app"
folder="$work/app/Downloaded Files"

echo "-- an invalid address raises the Error box"
type_address "http://example.com/watch?v=nothing"
click_at 300 130
close_box Error || fail "no Error box for an invalid address"
wait_until 10 no_window_named Error || fail "the Error box stayed open"

# whole_job ID TITLE: the watch page ID becomes TITLE.mp3 and its FLV is removed.
whole_job() {
    type_address "http://www.youtube.com/watch?v=$1"
    click_at 300 130
    close_box Drevolk 120 || fail "no box announced the finished download of $2"
    wait_until 60 [ -f "$folder/$2.mp3" ] || fail "no MP3 appeared for $2"
    wait_until 30 [ ! -e "$folder/$2.flv" ] || fail "the FLV of $2 was not removed"
    probe=$(ffprobe -v error -select_streams a:0 \
        -show_entries stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1 \
        "$folder/$2.mp3")
    echo "$probe"
    grep -qx 'codec_name=mp3' <<<"$probe" || fail "not an MP3"
    grep -qx 'sample_rate=44100' <<<"$probe" || fail "not 44100 Hz"
    grep -qx 'channels=2' <<<"$probe" || fail "not 2 channels"
    grep -qx 'bit_rate=160000' <<<"$probe" || fail "not 160 kbit/s"
}

echo "-- a watch page becomes an MP3, the video arriving at once"
whole_job song1 "Blue Song"
screenshot after-conversion

echo "-- the same with the video dripping in over seconds: the box is awaited, not guessed"
restart_site --page "song2=Slow Song" --video "song2=$work/clip.flv" --drip 8000
whole_job song2 "Slow Song"

echo "-- a cancelled download leaves no file and lets go of the site"
restart_site --page "slow1=Slow One" --video-size slow1=50000000 --drip 200000
type_address "http://www.youtube.com/watch?v=slow1"
click_at 300 130
# The download is under way once the program holds its staged file in the folder.
wait_until 30 downloading || fail "the download did not start"
sleep 1
screenshot downloading
expect_download_dropped CANCEL click_at 260 175
echo "PASS"
