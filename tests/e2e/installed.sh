#!/usr/bin/env bash
# Black box: the program as installed. Installed into a staging root, its program folder read-only
# and the user's home private and empty, it turns a watch page into an MP3 in the user's music folder.
BUILD_DIR=$1
ARTIFACTS=$2
BIN_DIR=$BUILD_DIR/bin
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/netns.sh"

work=$(mktemp -d)
program_folder="$work/root/usr/libexec/drevolk"
trap 'cleanup; umount "$program_folder" 2>/dev/null; rm -rf "$work"' EXIT
DESTDIR="$work/root" cmake --install "$BUILD_DIR" --prefix /usr >"$ARTIFACTS/install.log" ||
    fail "the installation failed"
[ -x "$program_folder/avf.dll" ] || fail "avf.dll is not in the program folder"
# Read-only even for root: a read-only mount in this private mount namespace.
mount --bind "$program_folder" "$program_folder"
mount -o remount,bind,ro "$program_folder"
touch "$program_folder/probe" 2>/dev/null && fail "the program folder is still writable"

export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_MUSIC_DIR
music="$HOME/Music/Drevolk"

echo "-- --help and --version answer without a display"
for option in --help --version; do
    env -u DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/drevolk" "$option" >"$ARTIFACTS/out" ||
        fail "$option exited with $?"
    [ -s "$ARTIFACTS/out" ] || fail "$option printed nothing"
done

echo "-- a whole job, started from the command on the PATH"
make_flv "$work/clip.flv" 4
start_site --page "song1=Blue Song" --video "song1=$work/clip.flv" --drip 8000
start_xvfb
start_program "$work/root/usr/bin"
type_address "http://www.youtube.com/watch?v=song1"
click_at 300 130
close_box Drevolk 120 || fail "no box announced the finished download"
wait_until 60 [ -f "$music/Blue Song.mp3" ] || fail "no MP3 appeared in $music"
wait_until 30 [ ! -e "$music/Blue Song.flv" ] || fail "the FLV was not removed"
screenshot after-conversion
codec=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 \
    "$music/Blue Song.mp3")
[ "$codec" = mp3 ] || fail "not an MP3: $codec"
[ ! -e "$program_folder/Downloaded Files" ] || fail "a download folder appeared in the program folder"
left=$(ls -A "$music")
[ "$left" = "Blue Song.mp3" ] || fail "the user's folder holds: $left"
grep -q "	http://www.youtube.com/watch?v=song1	$music/Blue Song.mp3	Converted	" \
    "$HOME/.local/state/drevolk/jobs.log" || fail "the job log has no line for the job"
kill -0 "$program_pid" || fail "the program died"
echo "PASS"
