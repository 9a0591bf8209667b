#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the skinned window under a real X server. Its pictures answer the mouse, it drags by its
# background, OPEN and the home-page area reach the desktop's opener with one argument each, and the
# close image ends the program at once in the middle of a download.
source "$(dirname "$0")/begin.sh"
resources=$(realpath "$(dirname "$0")/../../resources")
start_site --page "slow1=Slow One" --video-size slow1=50000000 --drip 200000
start_xvfb

# The desktop's opener, recording each call: the count of its arguments, then each on a line.
mkdir "$work/opener"
calls="$work/opener-calls"
cat >"$work/opener/xdg-open" <<EOF
#!/bin/sh
{ echo "\$#"; for argument; do printf '%s\n' "\$argument"; done; } >>'$calls'
EOF
chmod +x "$work/opener/xdg-open"
export PATH="$work/opener:$PATH"

# Blanks, a command substitution and quotes in the program's folder: no shell may ever read it.
app="$work/a b; \$(touch pwned) 'q'"
folder="$app/Downloaded Files"
install_program "$BIN_DIR" "$app"
cd "$work"
start_program "$app"

# pixel SHOT X Y: "R G B" of one pixel of a screenshot.
pixel() {
    convert "$ARTIFACTS/$1.png" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}
# The power symbol's stem: blue when lit, yellow-green otherwise.
close_lit() {
    local r g b
    read -r r g b < <(pixel "$1" 377 36)
    [ "$b" -gt "$r" ]
}
window_position() { xdotool getwindowgeometry "$main_window" | awk '/Position/ {print $2}'; }
position_is() { [ "$(window_position)" = "$1" ]; }

echo "-- at rest"
xdotool mousemove 5 5
sleep 0.5
shot window-at-rest
close_lit window-at-rest && fail "the close image is lit with the mouse away"

echo "-- the window names the desktop entry that gives its icon, and carries the icon itself"
properties=$(xprop -id "$main_window" WM_CLASS _NET_WM_ICON)
entry=$(basename "$resources"/*.desktop .desktop)
grep -qF "WM_CLASS(STRING) = \"$entry\", \"$entry\"" <<<"$properties" ||
    fail "the window's class does not name the desktop entry $entry.desktop"
grep -q 'Icon (16 x 16)' <<<"$properties" || fail "the window has no icon"

echo "-- the close image lights under the mouse and goes out at the next tick"
lit=no
for attempt in 1 2 3 4 5; do
    xdotool mousemove --window "$main_window" $((376 + attempt % 2)) 41
    sleep 0.2
    shot close-lit
    if close_lit close-lit; then
        lit=yes
        break
    fi
done
[ $lit = yes ] || fail "the close image did not light under the mouse"
out() {
    shot close-out
    ! close_lit close-out
}
wait_until 4 out || fail "the close image stayed lit with the mouse still"
xdotool mousemove --window "$main_window" 40 130

echo "-- DOWNLOAD shows its pressed picture while the button is down"
xdotool mousemove --window "$main_window" 300 130
sleep 0.2
xdotool mousedown 1
sleep 0.5
shot download-pressed
# Let go away from the button: no click, so no box about the address.
xdotool mousemove --window "$main_window" 40 130
sleep 0.2
xdotool mouseup 1
sleep 0.5
shot download-released
pressed=$(differing_pixels window-at-rest download-pressed 201 106 199 48)
released=$(differing_pixels window-at-rest download-released 201 106 199 48)
echo "DOWNLOAD pixels changed: pressed $pressed, released $released"
[ "$pressed" -gt 500 ] || fail "DOWNLOAD did not look pressed"
[ "$released" -lt 50 ] || fail "DOWNLOAD did not come back up"
[ "$(window_count Error)" -eq 0 ] || fail "letting go away from DOWNLOAD clicked it"

echo "-- the window drags by its background with the left button alone"
xdotool mousemove --window "$main_window" 40 130
before=$(window_position)
xdotool mousedown 3
xdotool mousemove_relative -- 10 10
sleep 0.1
xdotool mousemove_relative -- 40 -30
sleep 0.3
xdotool mouseup 3
position_is "$before" || fail "the right button dragged the window"
xdotool mousedown 1
xdotool mousemove_relative -- 10 10
sleep 0.1
xdotool mousemove_relative -- 40 -30
xdotool mouseup 1
IFS=, read -r x y <<<"$before"
wait_until 5 position_is "$((x + 50)),$((y - 20))" ||
    fail "the window went from $before to $(window_position), not by 50,-20"
screenshot dragged

echo "-- OPEN and the home-page area reach the opener"
click_at 222 225
opener_lines() { [ -f "$calls" ] && [ "$(wc -l <"$calls")" -ge "$1" ]; }
wait_until 10 opener_lines 2 || fail "OPEN did not reach the opener"
click_at 312 254
wait_until 10 opener_lines 4 || fail "the home-page area did not reach the opener"
mapfile -t recorded <"$calls"
printf 'opener called with: %s\n' "${recorded[@]}"
[ "${recorded[0]}" = 1 ] || fail "OPEN gave the opener ${recorded[0]} arguments"
url=${recorded[1]}
[ "${url#file://}" != "$url" ] || fail "OPEN gave the opener no file address: $url"
encoded=${url#file://}
opened=$(printf '%b' "${encoded//%/\\x}")
[ "$opened" = "$folder" ] || fail "OPEN opened '$opened', not '$folder'"
[ "${recorded[2]}" = 1 ] && [ "${recorded[3]}" = "http://www.drevolk.org/" ] ||
    fail "the home-page area opened '${recorded[3]}'"
[ ! -e "$work/pwned" ] && [ ! -e "$work/a b; pwned" ] || fail "a shell read the folder's name"

echo "-- the close image ends the program at once while a download runs, by the one way out"
printf 'x' >"$folder/preview.tmp"
type_address "http://www.youtube.com/watch?v=slow1"
click_at 300 130
wait_until 30 downloading || fail "the download did not start"
sleep 1
shot downloading
ended() { [ ! -e "/proc/$program_pid" ] || grep -q '^State:.*Z' "/proc/$program_pid/status"; }
start=$(date +%s%N)
click_at 377 41
wait_until 5 ended || fail "the program did not end"
echo "ended $((($(date +%s%N) - start) / 1000000)) ms after the click (the click itself included)"
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
# What has arrived stays hidden, for the next start.
left=$(ls "$folder")
[ -z "$left" ] || fail "the download folder shows: $left"
kept=$(kept_jobs)
[[ $kept == "http://www.youtube.com/watch?v=slow1 "[12]* ]] || fail "the line on disk keeps: $kept"
[ "$(window_count Drevolk)" -eq 0 ] || fail "a window is left"
echo "PASS"
