#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the video's connection is reset at half way; the real program, clicked through a real
# X server, takes the download up again with a range request and still ends with the MP3.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 6
start_site --verbose --page "song1=Cut Song" --video "song1=$work/clip.flv" --reset-once-halfway
start_xvfb
install_program "$BIN_DIR" "$work/app"
start_program "$work/app"
folder="$work/app/Downloaded Files"

echo "-- a watch page becomes an MP3 although the video's connection is reset at half way"
type_address "http://www.youtube.com/watch?v=song1"
click_at 300 130
close_box Drevolk 120 || fail "no box announced the finished download"
wait_until 60 [ -f "$folder/Cut Song.mp3" ] || fail "no MP3 appeared"
wait_until 30 [ ! -e "$folder/Cut Song.flv" ] || fail "the FLV was not removed"
ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1 \
    "$folder/Cut Song.mp3" | grep -qx 'codec_name=mp3' || fail "not an MP3"

video_requests=$(grep '^GET /get_video.php' "$ARTIFACTS/site.log" || true)
echo "$video_requests"
[ "$(grep -c . <<<"$video_requests")" -eq 2 ] || fail "the site saw other than two video requests"
size=$(stat -c %s "$work/clip.flv")
second=$(sed -n 2p <<<"$video_requests")
grep -q 'Range: bytes=[1-9][0-9]*-' <<<"$second" || fail "the second request asked for no range"
from=$(sed -E 's/.*Range: bytes=([0-9]+)-.*/\1/' <<<"$second")
[ "$from" -le $((size / 2)) ] || fail "the range starts past what was sent: $from of $size"
grep -q 'If-Range: ' <<<"$second" || fail "the second request named no version"
kill -0 "$program_pid" || fail "the program died"
echo "PASS"
