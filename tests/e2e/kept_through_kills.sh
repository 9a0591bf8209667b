#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: a line of three, the program killed (SIGKILL) at random moments and started again after
# each kill, with no address given; the line taken up each time ends in three MP3s that last as the
# served clip does, three job log lines, and nothing left on disk of the line. KILLS (default 6)
# kills keep the test under two minutes; SEED repeats a run.
source "$(dirname "$0")/begin.sh"
kills=${KILLS:-6}
RANDOM=${SEED:-$$}
echo "seed ${SEED:-$$}, $kills kills"
make_flv "$work/clip.flv" 4
start_site --page "k1=Kept One" --video "k1=$work/clip.flv" \
    --page "k2=Kept Two" --video "k2=$work/clip.flv" \
    --page "k3=Kept Three" --video "k3=$work/clip.flv" --drip 60000
start_xvfb
install_program "$BIN_DIR" "$work/app"
folder="$work/app/Downloaded Files"
watch="http://www.youtube.com/watch?v="
titles=("Kept One" "Kept Two" "Kept Three")

start_program "$work/app" "${watch}k1"
for id in k2 k3; do
    timeout 30 "$work/app/drevolk" "${watch}$id" >>"$ARTIFACTS/later.log" 2>&1 ||
        fail "the later start with $id failed"
done

for ((kill = 1; kill <= kills; kill++)); do
    # Somewhere in the page, the download, the box or the conversion.
    sleep "$((RANDOM % 30 / 10)).$((RANDOM % 10))"
    if ((RANDOM % 2)) && box_found Drevolk; then
        xdotool key Return
        sleep "0.$((RANDOM % 10))"
    fi
    echo "kill $kill: $(job_log_lines) logged"
    screenshot "before-kill-$kill"
    kill -KILL "$program_pid"
    collect_program
    start_program "$work/app"
done

made() {
    local title
    for title in "${titles[@]}"; do [ -f "$folder/$title.mp3" ] || return 1; done
    [ "$(job_log_lines)" -ge 3 ]
}
turn=0
while ! made && ((turn++ < 90)); do
    box_found Drevolk && xdotool key Return
    sleep 1
done
made || fail "not every job was made: $(ls "$folder"); kept: $(kept_jobs)"
screenshot made

[ "$(job_log_lines)" -eq 3 ] || fail "the job log holds $(job_log_lines) lines"
logged=$(awk -F'\t' '{ print $2 " " $4 }' "$job_log" | sort)
[ "$logged" = "${watch}k1 Converted
${watch}k2 Converted
${watch}k3 Converted" ] || fail "the job log: $logged"
[ -z "$(kept_jobs)" ] || fail "the line on disk still keeps: $(kept_jobs)"
served=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/clip.flv")
for title in "${titles[@]}"; do
    made_length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$folder/$title.mp3")
    awk -v a="$served" -v b="$made_length" 'BEGIN { exit !((a - b) ^ 2 < 0.25) }' ||
        fail "$title.mp3 lasts $made_length s, the served clip $served s"
done
leftovers=$(find "$folder" -mindepth 1 -not -name '*.mp3')
[ -z "$leftovers" ] || fail "left beside the MP3s: $leftovers"
echo "PASS"
