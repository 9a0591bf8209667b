#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the machine goes off line (every connection to the site fails at once with "Network is
# unreachable") while a job runs and another waits behind it. offline.sh BIN_DIR ARTIFACTS WHEN:
#   download  the video's connection is reset and the network goes for 45 s: the download waits,
#             is taken up by a range request, and both jobs end in their MP3
#   page      the network is gone for 20 s before the first page is asked for: the page waits,
#             then both jobs end in their MP3
#   never     the network never comes back: CANCEL ends each waiting job at once
source "$(dirname "$0")/begin.sh"
when=$3
make_flv "$work/clip.flv" 6
# Paced, so that the reset falls in the middle of the download.
start_site --verbose --page "song1=First Song" --video "song1=$work/clip.flv" \
    --page "song2=Second Song" --video "song2=$work/clip.flv" --drip 40000 --reset-once-halfway
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"
watch="http://www.youtube.com/watch?v="

off_line() {
    ip rule add pref 100 lookup local
    ip rule del pref 0 lookup local
    ip rule add pref 10 to 127.0.0.1 unreachable
}
on_line() { ip rule del pref 10; }
hand_over() {
    timeout 30 "$work/app/drevolk" "$1" >>"$ARTIFACTS/later.log" 2>&1 ||
        fail "the later start with $1 failed"
}
outcomes() { [ -f "$job_log" ] && awk -F'\t' '{ print $2 " " $4 }' "$job_log" || true; }
logged() { outcomes | grep -qxF "$1"; }
outcomes_are() { [ "$(outcomes)" = "$1" ]; }
# No box may appear while the network is away: each second of the wait is looked at.
no_box_for() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do
        no_box_named Error || fail "an Error box appeared while off line"
        no_box_named Warning || fail "a Warning box appeared while off line"
        no_box_named Drevolk || fail "a job ended while off line"
        sleep 1
    done
}
both_converted() {
    close_box Drevolk 180 || fail "no box announced the first download"
    close_box Drevolk 180 || fail "no box announced the second download"
    wait_until 60 [ -f "$folder/First Song.mp3" ] || fail "no first MP3"
    wait_until 60 [ -f "$folder/Second Song.mp3" ] || fail "no second MP3"
    wait_until 30 outcomes_are "${watch}song1 Converted
${watch}song2 Converted" || fail "the job log says: $(outcomes)"
    for title in "First Song" "Second Song"; do
        ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1 \
            "$folder/$title.mp3" | grep -qx 'codec_name=mp3' || fail "$title is not an MP3"
    done
    no_box_named Error && no_box_named Warning || fail "a failure box appeared"
}

case $when in
download)
    echo "-- the network goes for 45 s as the video's connection is reset in the middle"
    start_program "$work/app" "${watch}song1"
    wait_until 60 grep -q 'reset the connection' "$ARTIFACTS/site.log" ||
        fail "the site never reset the download"
    # The next try comes 1 s after the reset: it must find the network gone.
    off_line
    gone=$SECONDS
    hand_over "${watch}song2"
    no_box_for $((45 - (SECONDS - gone)))
    [ -n "$(staged_files)" ] || fail "the staged bytes were let go while off line"
    [ "$(grep -c '^GET /get_video.php?video_id=song1' "$ARTIFACTS/site.log")" -eq 1 ] ||
        fail "the download was taken up before the network was gone"
    on_line
    both_converted
    first=$(grep '^GET /get_video.php?video_id=song1' "$ARTIFACTS/site.log")
    echo "$first"
    [ "$(grep -c . <<<"$first")" -eq 2 ] || fail "the site saw other than two requests for it"
    sed -n 2p <<<"$first" | grep -q 'Range: bytes=[1-9][0-9]*- If-Range: ' ||
        fail "the cut download was not taken up by a range request"
    ;;
page)
    echo "-- the network is gone for 20 s before the first page is asked for"
    off_line
    start_program "$work/app" "${watch}song1"
    hand_over "${watch}song2"
    no_box_for 20
    on_line
    both_converted
    ;;
never)
    echo "-- the network never comes back: CANCEL ends each waiting job at once"
    off_line
    start_program "$work/app" "${watch}song1"
    hand_over "${watch}song2"
    no_box_for 5
    for address in "${watch}song1" "${watch}song2"; do
        before=$SECONDS
        click_at 260 175
        wait_until 5 logged "$address Cancelled" ||
            fail "CANCEL did not end $address: $(outcomes)"
        echo "$address cancelled within $((SECONDS - before)) s"
        no_box_for 3
    done
    [ "$(outcomes)" = "${watch}song1 Cancelled
${watch}song2 Cancelled" ] || fail "the job log says: $(outcomes)"
    [ -z "$(grep '^GET ' "$ARTIFACTS/site.log" || true)" ] || fail "the site was reached"
    ;;
*)
    fail "no such case: $when"
    ;;
esac
running "$program_pid" || fail "the program died"
echo "PASS"
