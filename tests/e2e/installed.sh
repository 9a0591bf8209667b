#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the program as installed. Installed into a staging root, it turns a watch page into an
# MP3 in the music folder of whoever runs it, root or an unprivileged user, each with a private,
# empty home; its program folder is writable and still nothing appears under it.
BUILD_DIR=$1
ARTIFACTS=$2
BIN_DIR=$BUILD_DIR/bin
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/netns.sh"

# The private host table is for every user of this test, not only root.
chmod 644 "$hosts"
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
# Everyone may reach the installed tree and the video, as under /usr.
chmod 755 "$work"
DESTDIR="$work/root" cmake --install "$BUILD_DIR" --prefix /usr >"$ARTIFACTS/install.log" ||
    fail "the installation failed"
program_folder="$work/root/usr/libexec/drevolk"
[ -x "$program_folder/avf.dll" ] || fail "avf.dll is not in the program folder"
installed_tree() { find "$work/root" -printf '%p %s %T@\n' | sort; }
installed_tree >"$work/tree-before"

unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_MUSIC_DIR

echo "-- --help and --version answer without a display"
for option in --help --version; do
    env -u DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/drevolk" "$option" >"$ARTIFACTS/out" ||
        fail "$option exited with $?"
    [ -s "$ARTIFACTS/out" ] || fail "$option printed nothing"
done

make_flv "$work/clip.flv" 4
chmod 644 "$work/clip.flv"
utf8_title="Blå Sång"
user_title="Green Song"
start_site --page "song1=$utf8_title" --video "song1=$work/clip.flv" \
    --page "song2=$user_title" --video "song2=$work/clip.flv" --drip 8000
start_xvfb

# whole_job WHO ID TITLE SHOWN_TITLE HOME: the job of watch page ID, run from the command on the
# PATH as WHO, ends as TITLE.mp3 in HOME/Music/Drevolk, tagged with its title as a player shows it.
whole_job() {
    local who=$1 id=$2 title=$3 shown=$4 home=$5
    local music="$home/Music/Drevolk"
    echo "-- a whole job as $who"
    [ ! -e "$music" ] || fail "the music folder is there before the job"
    wait_until 20 main_window_found || fail "no window named Drevolk appeared for $who"
    [ ! -e "$music" ] || fail "start-up made the folder before any job needed it"
    type_address "http://www.youtube.com/watch?v=$id"
    click_at 300 130
    close_box Drevolk 120 || fail "no box announced the finished download for $who"
    wait_until 60 [ -f "$music/$title.mp3" ] || fail "no MP3 appeared in $music"
    wait_until 30 [ ! -e "$music/$title.flv" ] || fail "the FLV was not removed"
    screenshot "after-conversion-$who"
    codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name \
        -of default=nw=1:nk=1 "$music/$title.mp3")
    [ "$codec" = mp3 ] || fail "not an MP3: $codec"
    tag=$(ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 "$music/$title.mp3")
    [ "$tag" = "$shown" ] || fail "the MP3's title tag is '$tag', not '$shown'"
    left=$(ls -A "$music")
    [ "$left" = "$title.mp3" ] || fail "the user's folder holds: $left"
    [ "$(stat -c %u "$music/$title.mp3")" = "$(stat -c %u "$home")" ] ||
        fail "the MP3 does not belong to $who"
    grep -qF "	http://www.youtube.com/watch?v=$id	$music/$title.mp3	Converted	" \
        "$home/.local/state/drevolk/jobs.log" || fail "the job log of $who has no line for the job"
    kill -0 "$program_pid" || fail "the program died"
    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    installed_tree >"$work/tree-after"
    diff "$work/tree-before" "$work/tree-after" >"$ARTIFACTS/tree-$who.diff" ||
        fail "the installed tree changed while $who ran the program: $(cat "$ARTIFACTS/tree-$who.diff")"
}

root_home="$work/root-home"
mkdir -p "$root_home" "$work/root-runtime"
chmod 700 "$work/root-runtime"
HOME="$root_home" XDG_STATE_HOME= XDG_RUNTIME_DIR="$work/root-runtime" \
    "$work/root/usr/bin/drevolk" >"$ARTIFACTS/drevolk-root.log" 2>&1 &
program_pid=$!
started_pids+=($program_pid)
whole_job root song1 "$utf8_title" "$utf8_title" "$root_home"

# A user of its own: an unused id, a home that only it may write to. Changing ids needs root
# outside a user namespace, where ids other than our own exist.
user_id=64123
user_home="$work/user-home"
mkdir -p "$user_home" "$work/user-runtime"
chown "$user_id:$user_id" "$user_home" "$work/user-runtime"
chmod 700 "$user_home" "$work/user-runtime"
setpriv --reuid="$user_id" --regid="$user_id" --clear-groups true 2>/dev/null ||
    fail "no unprivileged user can be run here: the test needs root"
setpriv --reuid="$user_id" --regid="$user_id" --clear-groups \
    env HOME="$user_home" XDG_STATE_HOME= XDG_RUNTIME_DIR="$work/user-runtime" \
    "$work/root/usr/bin/drevolk" \
    >"$ARTIFACTS/drevolk-user.log" 2>&1 &
program_pid=$!
started_pids+=($program_pid)
whole_job user song2 "$user_title" "$user_title" "$user_home"
echo "PASS"
