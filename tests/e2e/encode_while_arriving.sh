#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: a fifteen-minute clip arrives more slowly than it can be encoded (over ten seconds, or
# one and a half times what ffmpeg takes for a minute of it here, times fifteen, if that is longer);
# its sound is encoded while it arrives, so when the "Drevolk" box is answered the MP3 is there at
# once. Asserts the order (the converter runs before the box, the MP3 appears only after its
# close), that the MP3 comes from that converter and not from a conversion after the box, and the
# MP3; prints the time from the close to the MP3, which the whole-job bench judges.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 900
bytes=$(stat -c %s "$work/clip.flv")
began=$(date +%s%N)
ffmpeg -v error -nostdin -y -t 60 -i "$work/clip.flv" -f mp3 -b:a 160k -ar 44100 -ac 2 \
    "$work/minute.mp3" || fail "ffmpeg could not convert a minute of the clip"
download_ms=$((($(date +%s%N) - began) / 1000000 * 15 * 3 / 2))
[ "$download_ms" -ge 10000 ] || download_ms=10000
echo "the clip arrives over $download_ms ms"
start_site --page "long1=Long Mix" --video "long1=$work/clip.flv" \
    --drip $((bytes * 1000 / download_ms))
start_xvfb
install_program "$BIN_DIR" "$work/app"
start_program "$work/app"
folder="$work/app/Downloaded Files"
mp3="$folder/Long Mix.mp3"

# The program's converter, and the ffmpeg it runs, while the video still arrives.
converter_runs() { pgrep -P "$program_pid" -x avf.dll >/dev/null; }
encoding() {
    local converter
    converter=$(pgrep -P "$program_pid" -x avf.dll) || return 1
    pgrep -P "$converter" -x ffmpeg >/dev/null
}

echo "-- the converter starts with the first bytes, long before the box"
type_address "http://www.youtube.com/watch?v=long1"
click_at 300 130
wait_until 8 encoding || fail "no converter ran while the video arrived"
arriving_converter=$(pgrep -P "$program_pid" -x avf.dll)
box_found Drevolk && fail "the box came before the video was whole"
screenshot arriving

echo "-- the box comes when the video is whole; the MP3 appears only once it is answered"
wait_until $((download_ms / 1000 + 60)) box_found Drevolk ||
    fail "no box announced the finished download"
[ ! -e "$mp3" ] || fail "the MP3 was there before the box was answered"
screenshot box
xdotool windowfocus --sync "$box" 2>/dev/null || true
closed=$(date +%s%N)
xdotool key Return
until [ -f "$mp3" ]; do
    waited=$(($(date +%s%N) - closed))
    for converter in $(pgrep -P "$program_pid" -x avf.dll); do
        [ "$converter" = "$arriving_converter" ] ||
            fail "a conversion ran after the box instead of the encode made while the video arrived"
    done
    [ "$waited" -lt 400000000000 ] || fail "no MP3 appeared"
    # A key lost under load is given again; the figure then counts from the first.
    if [ "$waited" -gt 10000000000 ] && box_found Drevolk; then
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        xdotool key Return
    fi
    sleep 0.002
done
appeared=$(date +%s%N)
echo "box close to the MP3 under its name: $(((appeared - closed) / 1000000)) ms"
wait_until 10 box_gone Drevolk "$box" || fail "the box did not take Return"
wait_until 30 [ ! -e "$folder/Long Mix.flv" ] || fail "the FLV was not removed"
probe=$(ffprobe -v error -select_streams a:0 \
    -show_entries stream=codec_name,sample_rate,channels,bit_rate:format=duration \
    -of default=nw=1 "$mp3")
echo "$probe"
grep -qx 'codec_name=mp3' <<<"$probe" || fail "not an MP3"
grep -qx 'sample_rate=44100' <<<"$probe" || fail "not 44100 Hz"
grep -qx 'channels=2' <<<"$probe" || fail "not 2 channels"
grep -qx 'bit_rate=160000' <<<"$probe" || fail "not 160 kbit/s"
duration=$(sed -n 's/^duration=//p' <<<"$probe")
awk -v d="$duration" 'BEGIN {exit !(d > 899 && d < 901)}' || fail "the MP3 lasts $duration s"
wait_until 10 eval '! converter_runs' || fail "a converter was left running"
screenshot done
kill -0 "$program_pid" || fail "the program died"
echo "PASS"
