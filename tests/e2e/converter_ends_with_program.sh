#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: whichever way the program goes in the middle of a conversion (its close image, SIGTERM,
# SIGINT, SIGHUP, SIGKILL), its converter and ffmpeg are gone a second later, no MP3 or staged file is
# left, the FLV stays, and (unless it was killed) the job log says the job was interrupted.
source "$(dirname "$0")/begin.sh"
make_flv "$work/long.flv" 60
# ffmpeg as the converter finds it on the PATH, converting at the pace of playback: the conversion
# lasts a minute, and what it has written so far is real.
mkdir "$work/tools"
printf '#!/bin/sh\nexec %s -re "$@"\n' "$(command -v ffmpeg)" >"$work/tools/ffmpeg"
chmod +x "$work/tools/ffmpeg"
export PATH="$work/tools:$PATH"
# A script that runs ffmpeg is more than the confined ffmpeg may run.
export DREVOLK_WITHOUT_LANDLOCK=1

ways=(close-image TERM INT HUP KILL)
start_site_for_ways "Left by" "$work/long.flv" "${ways[@]}"
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"

# The converter child of the program, and the ffmpeg child of the converter.
converter_found() { converter=$(pgrep -P "$program_pid" -x avf.dll) && [ -n "$converter" ]; }
ffmpeg_found() { ffmpeg=$(pgrep -P "$converter" -x ffmpeg) && [ -n "$ffmpeg" ]; }
# ffmpeg has written part of the MP3 into the file that has no name in the folder yet.
staged_output_grows() {
    local fd target
    for fd in /proc/"$ffmpeg"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        if [[ $target == "$folder/#"*" (deleted)" ]] && [ "$(stat -L -c %s "$fd")" -gt 0 ]; then
            return 0
        fi
    done
    return 1
}

for way in "${ways[@]}"; do
    title="Left by $way"
    echo "-- $title"
    start_program_int "$work/app"
    type_address "http://www.youtube.com/watch?v=$way"
    click_at 300 130
    close_box Drevolk 120 || fail "no box announced the finished download of $title"
    wait_until 30 converter_found || fail "no converter started for $title"
    wait_until 30 ffmpeg_found || fail "the converter started no ffmpeg for $title"
    wait_until 30 staged_output_grows || fail "ffmpeg wrote nothing for $title"
    sleep 1
    screenshot "converting-$way"
    lines_before=$(job_log_lines)

    if [ "$way" = close-image ]; then
        click_at 377 41
    else
        kill -s "$way" "$program_pid"
    fi
    wait_until 20 program_left || fail "the program did not leave on $way"
    collect_program
    sleep 1
    running "$converter" && fail "avf.dll still runs 1 s after the program left ($way)"
    running "$ffmpeg" && fail "ffmpeg still runs 1 s after the program left ($way)"

    [ -f "$folder/$title.flv" ] || fail "the FLV of $title is gone"
    leftovers=$(find "$folder" -mindepth 1 \( -name '*.mp3' -o -name '.*' \))
    [ -z "$leftovers" ] || fail "left after $way: $leftovers"
    expect_kept_job "$folder/$title.flv" "$lines_before" "$way"
done
echo "PASS"
