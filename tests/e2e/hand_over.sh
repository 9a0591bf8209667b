#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: `drevolk ADDRESS` with no window running starts the job in the new window; with a window
# running, the later start exits 0 at once and the running window starts the job; addresses handed
# over while a job runs wait their turn and become jobs one after another, in the order they came.
source "$(dirname "$0")/begin.sh"
make_flv "$work/clip.flv" 4
start_site --page "song1=First Song" --video "song1=$work/clip.flv" \
    --page "song2=Second Song" --video "song2=$work/clip.flv" \
    --page "song3=Third Song" --video "song3=$work/clip.flv" \
    --page "song4=Fourth Song" --video "song4=$work/clip.flv" \
    --page "song5=Fifth Song" --video "song5=$work/clip.flv" --drip 8000
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"
watch="http://www.youtube.com/watch?v="

# hand_over ADDRESS: a later start, which must end at once with 0 and leave one main window.
hand_over() {
    local status=0
    timeout 30 "$work/app/drevolk" "$1" >>"$ARTIFACTS/later.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "the later start with $1 exited with $status"
    kill -0 "$program_pid" || fail "the window ended"
    main_windows=0
    for id in $(windows_named Drevolk); do
        [ -z "$(transient_for "$id")" ] && main_windows=$((main_windows + 1))
    done
    [ "$main_windows" -eq 1 ] || fail "$main_windows main windows after handing over $1"
}
# finish TITLE: the job's box is answered, its MP3 made and its FLV gone.
finish() {
    close_box Drevolk 120 || fail "no box announced the finished download of $1"
    wait_until 60 [ -f "$folder/$1.mp3" ] || fail "no MP3 appeared for $1"
    wait_until 30 [ ! -e "$folder/$1.flv" ] || fail "the FLV of $1 was not removed"
}

echo "-- no window running: the new window starts the address it was given"
start_program "$work/app" "${watch}song1"
finish "First Song"
screenshot after-first

echo "-- a window running: a later start hands its address over, and the window starts it"
hand_over "${watch}song2"
wait_until 30 downloading || fail "the handed-over address did not start a download"
screenshot downloading-second

echo "-- while that job runs, three handed-over addresses wait their turn"
hand_over "${watch}song3"
hand_over "${watch}song4"
hand_over "${watch}song5"
screenshot three-waiting
finish "Second Song"
finish "Third Song"
finish "Fourth Song"
finish "Fifth Song"
converted=$(awk -F'\t' '$4 == "Converted" { print $2 }' "$XDG_STATE_HOME/drevolk/jobs.log" | tr '\n' ' ')
[ "$converted" = "${watch}song1 ${watch}song2 ${watch}song3 ${watch}song4 ${watch}song5 " ] ||
    fail "the jobs did not end one each, in the order they came: $converted"
echo "PASS"
