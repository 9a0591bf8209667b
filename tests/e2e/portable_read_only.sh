#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: a portable copy in a folder its user may not write to (here a read-only mount) saves
# its MP3 in the user's music folder, made when the job needs it, and OPEN shows that folder; OPEN
# that cannot show the folder says so in an "Error" box. Started under umask 000, the window's
# socket is still the user's alone, and a clean quit leaves neither the socket nor the lock.
source "$(dirname "$0")/begin.sh"
trap 'cleanup; umount "$work/app" 2>/dev/null || true; rm -rf "$work"' EXIT
make_flv "$work/clip.flv" 4
start_site --page "song1=Blue Song" --video "song1=$work/clip.flv"
start_xvfb
install_program "$BIN_DIR" "$work/app"
mount --bind "$work/app" "$work/app"
mount -o remount,bind,ro "$work/app"
! touch "$work/app/probe" 2>/dev/null || fail "the program's folder can still be written to"

export HOME="$work/home" XDG_MUSIC_DIR="$work/home/Tunes"
mkdir -p "$HOME"
music="$XDG_MUSIC_DIR/Drevolk"
# The desktop's opener, ours: it keeps the folder it is given, and finds no program to show it
# once `no-opener` exists.
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$work/opened"
[ ! -e "$work/no-opener" ] || exit 3
EOF
chmod 755 "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

umask_before=$(umask)
umask 000
start_program "$work/app"
umask "$umask_before"
socket="$XDG_RUNTIME_DIR/drevolk.socket"
lock="$XDG_RUNTIME_DIR/drevolk.lock"

echo "-- under umask 000 the window's socket is the user's alone"
wait_until 10 [ -S "$socket" ] || fail "the window made no socket"
[ "$(stat -c %a "$socket")" = 600 ] || fail "the socket's mode is $(stat -c %a "$socket")"
[ ! -e "$XDG_MUSIC_DIR" ] || fail "start-up made the music folder before any job needed it"

echo "-- the job's MP3 lands in the music folder"
type_address "http://www.youtube.com/watch?v=song1"
click_at 300 130
close_box Drevolk 120 || fail "no box announced the finished download"
wait_until 60 [ -f "$music/Blue Song.mp3" ] || fail "no MP3 appeared in $music"
wait_until 30 [ ! -e "$music/Blue Song.flv" ] || fail "the FLV was not removed"
screenshot after-conversion
codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name \
    -of default=nw=1:nk=1 "$music/Blue Song.mp3")
[ "$codec" = mp3 ] || fail "not an MP3: $codec"
grep -qF "	http://www.youtube.com/watch?v=song1	$music/Blue Song.mp3	Converted	" \
    "$XDG_STATE_HOME/drevolk/jobs.log" || fail "the job log has no line for the job"
[ -z "$(ls -A "$work/app" | grep -v -x -e drevolk -e avf.dll -e avf-check.so)" ] ||
    fail "the program's folder holds: $(ls -A "$work/app")"

echo "-- OPEN shows the music folder"
click_at 222 225
wait_until 10 grep -qxF "file://$music" "$work/opened" || fail "OPEN did not show $music"
no_window_named Error || fail "an Error box came while the folder was shown"

echo "-- OPEN that cannot show the folder says so in an Error box"
touch "$work/no-opener"
# Two clicks within the toolkit's double-click time are one double click, which OPEN takes once.
sleep 0.6
click_at 222 225
close_box Error 20 || fail "no Error box when the folder could not be shown"
[ "$(grep -cxF "file://$music" "$work/opened")" -eq 2 ] || fail "the second OPEN was not tried"

echo "-- a clean quit leaves neither the socket nor the lock"
kill -TERM "$program_pid"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
[ ! -e "$socket" ] && [ ! -e "$lock" ] || fail "left behind: $(ls -A "$XDG_RUNTIME_DIR")"
echo "PASS"
