#!/usr/bin/env bash
# Black box: the real program, clicked through a real X server, turns a watch page of the stand-in
# site into an MP3; an invalid address and a cancelled download are handled as a user expects.
BIN_DIR=$1
ARTIFACTS=$2
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/netns.sh"

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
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

echo "-- a watch page becomes an MP3"
type_address "http://www.youtube.com/watch?v=song1"
click_at 300 130
close_box Drevolk || fail "no box announced the finished download"
wait_until 60 [ -f "$folder/Blue Song.mp3" ] || fail "no MP3 appeared"
wait_until 30 [ ! -e "$folder/Blue Song.flv" ] || fail "the FLV was not removed"
screenshot after-conversion
probe=$(ffprobe -v error -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1 \
    "$folder/Blue Song.mp3")
echo "$probe"
grep -qx 'codec_name=mp3' <<<"$probe" || fail "not an MP3"
grep -qx 'sample_rate=44100' <<<"$probe" || fail "not 44100 Hz"
grep -qx 'channels=2' <<<"$probe" || fail "not 2 channels"
grep -qx 'bit_rate=160000' <<<"$probe" || fail "not 160 kbit/s"

echo "-- a cancelled download leaves no file"
kill "$site_pid"
wait "$site_pid" 2>/dev/null || true
start_site --page "slow1=Slow One" --video-size slow1=50000000 --drip 200000
type_address "http://www.youtube.com/watch?v=slow1"
click_at 300 130
sleep 3
screenshot downloading
click_at 260 175
sleep 1
screenshot cancelled
leftovers=$(find "$folder" -mindepth 1 -not -name 'Blue Song.mp3')
[ -z "$leftovers" ] || fail "files left after cancel: $leftovers"
kill -0 "$program_pid" || fail "the program died"
echo "PASS"
