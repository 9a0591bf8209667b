#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole job, paste to MP3, against the stand-in site on port 80 of a private network: Drevolk's
# window logic with every real component (whole_job_bench) against `curl` for the page and the file
# plus `ffmpeg` for the same conversion, side by side in one run, alternating, after one warm-up each.
# Prints the medians and their ratio (bar 1.0: the sound is encoded while the video arrives), and the
# event loop's longest stall over every job:
# the longest gap of a 5 ms probe timer, and the longest time the loop spent handling one event less
# the time it was runnable but waiting for a processor (the machine's other programs' doing). The bar
# (50 ms) judges the latter: time the loop waited on the program's own code. Exits 3 when a bar is
# missed, 1 when the run fails. Builds nothing.
# Then the same on a paced site, whose video (PACED_SECONDS long) is sent at a rate that makes its
# download take longer than its encode (ten seconds, or one and a half times what ffmpeg alone takes
# for it, whichever is longer): Drevolk's whole job against `curl` fetching the page and the file
# alone (bar 1.05), and the time from the "Drevolk" box's close to the MP3 under its name (bar
# 100 ms).
#
#   bench/app/whole_job.sh BUILD_DIR [RUNS] [SECONDS] [PACED_SECONDS]
#     BUILD_DIR      a Release build whose bin/ holds whole_job_bench, standin-site and avf.dll
#     RUNS           timed jobs on each side, at each speed (default 7)
#     SECONDS        length of the generated video at full speed (default 180)
#     PACED_SECONDS  length of the paced video (default 900)
# Needs root or unprivileged user namespaces, curl and ffmpeg.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [RUNS] [SECONDS]" >&2; exit 2; }
BUILD_DIR=$(realpath "$1")
BIN_DIR=$BUILD_DIR/bin
RUNS=${2:-7}
VIDEO_SECONDS=${3:-180}
PACED_SECONDS=${4:-900}
RATIO_BAR=1.0
PACED_RATIO_BAR=1.05
BOX_TO_MP3_BAR_MS=100
PACED_DOWNLOAD_SECONDS=10
STALL_BAR_MS=50
VIDEO_ID=bench1
PAGE_ADDRESS="http://www.youtube.com/watch?v=$VIDEO_ID"

for program in whole_job_bench standin-site avf.dll; do
    [ -x "$BIN_DIR/$program" ] || { echo "missing $BIN_DIR/$program: build it first" >&2; exit 2; }
done

# lib.sh keeps the job log among the artifacts, so they are named first; made once, outside the
# private network, and handed to the run inside it.
ARTIFACTS=${DREVOLK_BENCH_ARTIFACTS:-$(mktemp -d)}
export DREVOLK_BENCH_ARTIFACTS=$ARTIFACTS
source "$(dirname "$0")/../../tests/e2e/lib.sh"
source "$(dirname "$0")/../../tests/e2e/netns.sh"
trap 'cleanup; rm -rf "$ARTIFACTS"' EXIT

now_ns() { date +%s%N; }
ms_between() { echo $((($2 - $1) / 1000000)); }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
field() { sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" <<<"$2"; }
# Processor time of this shell's finished children so far, in ms; `times` runs in this shell itself,
# as a subshell would count only its own children.
children_cpu_ms() {
    times >"$ARTIFACTS/times"
    awk 'NR == 2 {
        split($1, u, /[ms]/); split($2, s, /[ms]/)
        printf "%d", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1000 }' "$ARTIFACTS/times"
}
audio_format() {
    ffprobe -v error -select_streams a:0 \
        -show_entries stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0 "$1"
}

make_flv "$ARTIFACTS/clip.flv" "$VIDEO_SECONDS"
start_site --page "$VIDEO_ID=Whole Job" --video "$VIDEO_ID=$ARTIFACTS/clip.flv"
APP=$ARTIFACTS/app
mkdir -p "$APP"
cp "$BIN_DIR/avf.dll" "$BIN_DIR/avf-check.so" "$APP/"
echo "video: ${VIDEO_SECONDS} s, $(stat -c %s "$ARTIFACTS/clip.flv") bytes; $RUNS timed jobs a side"

# One job by Drevolk; sets drevolk_line.
drevolk_job() {
    rm -rf "$APP/Downloaded Files"
    drevolk_line=$("$BIN_DIR/whole_job_bench" "$APP" "$PAGE_ADDRESS") || fail "Drevolk's job failed"
}

# One job by curl and ffmpeg, timed together; sets reference_ms and its phases.
reference_job() {
    local work=$ARTIFACTS/reference params began paged fetched ended cpu_before
    rm -rf "$work"
    mkdir -p "$work"
    children_cpu_ms >"$ARTIFACTS/cpu_before"
    cpu_before=$(<"$ARTIFACTS/cpu_before")
    began=$(now_ns)
    curl -sf -o "$work/page.html" "$PAGE_ADDRESS" || fail "curl could not fetch the page"
    params=$(grep -o -m 1 'video_id=[^&"]*&t=[^&"]*' "$work/page.html") || fail "no video in the page"
    paged=$(now_ns)
    curl -sf -o "$work/file.flv" "http://www.youtube.com/get_video.php?$params" ||
        fail "curl could not fetch the file"
    fetched=$(now_ns)
    ffmpeg -y -i "$work/file.flv" -f mp3 -acodec libmp3lame -b:a 160k -ar 44100 -ac 2 \
        "$work/out.mp3" </dev/null >/dev/null 2>&1 || fail "ffmpeg could not convert"
    ended=$(now_ns)
    reference_ms=$(ms_between "$began" "$ended")
    reference_page_ms=$(ms_between "$began" "$paged")
    reference_file_ms=$(ms_between "$paged" "$fetched")
    reference_convert_ms=$(ms_between "$fetched" "$ended")
    children_cpu_ms >"$ARTIFACTS/cpu_after"
    reference_cpu_ms=$(($(<"$ARTIFACTS/cpu_after") - cpu_before))
}

# Warm-up, and both sides must make the same MP3.
drevolk_job
reference_job
drevolk_mp3=$(audio_format "$APP/Downloaded Files/Whole Job.mp3")
reference_mp3=$(audio_format "$ARTIFACTS/reference/out.mp3")
[ "$drevolk_mp3" = "$reference_mp3" ] ||
    fail "the MP3s differ: Drevolk $drevolk_mp3, reference $reference_mp3"
echo "both make: $drevolk_mp3 (codec, sample rate, channels, bit rate)"

drevolk=() drevolk_page=() drevolk_file=() drevolk_convert=() drevolk_seen=() stalls=() handlings=()
reference=() reference_page=() reference_file=() reference_convert=()
drevolk_cpu=() reference_cpu=() round_ratios=()
longest_stall=0 longest_stall_line="" longest_handling=0 longest_handling_line=""
greater() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }
run_drevolk() {
    drevolk_job
    local total page download converter_end stall handling
    total=$(field drevolk_ms "$drevolk_line")
    page=$(field page_ms "$drevolk_line")
    download=$(field download_ms "$drevolk_line")
    converter_end=$(field converter_end_ms "$drevolk_line")
    stall=$(field stall_ms "$drevolk_line")
    handling=$(field handler_ms "$drevolk_line")
    drevolk+=("$total")
    drevolk_page+=("$page")
    drevolk_file+=("$(awk -v a="$download" -v b="$page" 'BEGIN {printf "%.1f", a - b}')")
    drevolk_convert+=("$(awk -v a="$converter_end" -v b="$download" 'BEGIN {printf "%.1f", a - b}')")
    drevolk_seen+=("$(awk -v a="$total" -v b="$converter_end" 'BEGIN {printf "%.1f", a - b}')")
    stalls+=("$stall")
    handlings+=("$handling")
    drevolk_cpu+=($(($(field cpu_ms "$drevolk_line") + $(field converter_cpu_ms "$drevolk_line"))))
    if greater "$stall" "$longest_stall"; then
        longest_stall=$stall
        longest_stall_line=$drevolk_line
    fi
    if greater "$handling" "$longest_handling"; then
        longest_handling=$handling
        longest_handling_line=$drevolk_line
    fi
    echo "  drevolk   $drevolk_line"
}
run_reference() {
    reference_job
    reference+=("$reference_ms")
    reference_page+=("$reference_page_ms")
    reference_file+=("$reference_file_ms")
    reference_convert+=("$reference_convert_ms")
    reference_cpu+=("$reference_cpu_ms")
    echo "  reference reference_ms=$reference_ms page_ms=$reference_page_ms" \
        "file_ms=$reference_file_ms convert_ms=$reference_convert_ms cpu_ms=$reference_cpu_ms"
}
# alternate ROUND FIRST SECOND: each side goes first in every other round, so neither always finds
# the caches warmer.
alternate() {
    if [ $(($1 % 2)) -eq 1 ]; then
        "$2"
        "$3"
    else
        "$3"
        "$2"
    fi
}
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for round in $(seq "$RUNS"); do
    echo "round $round"
    alternate "$round" run_drevolk run_reference
    round_ratios+=("$(awk -v a="${drevolk[-1]}" -v b="${reference[-1]}" 'BEGIN {printf "%.3f", a / b}')")
done
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"

med() { printf '%s\n' "$@" | median; }
drevolk_median=$(med "${drevolk[@]}")
reference_median=$(med "${reference[@]}")
ratio=$(awk -v a="$drevolk_median" -v b="$reference_median" 'BEGIN {printf "%.3f", a / b}')
verdict() { awk -v v="$1" -v bar="$2" 'BEGIN {print (v <= bar) ? "within the bar" : "OVER the bar"}'; }
stall_ok=$(verdict "$longest_handling" "$STALL_BAR_MS")

echo
# Drevolk's phases end after the window's handlers: the page's with the download started, the file's
# with the converter started; "end seen" is from the converter's exit to the engine's Complete.
echo "medians in ms              page    file  converter  end seen   processor time (all processes)"
printf '  drevolk             %7s %7s %10s %9s   %s\n' "$(med "${drevolk_page[@]}")" \
    "$(med "${drevolk_file[@]}")" "$(med "${drevolk_convert[@]}")" "$(med "${drevolk_seen[@]}")" \
    "$(med "${drevolk_cpu[@]}")"
printf '  curl + ffmpeg       %7s %7s %10s %9s   %s\n' "$(med "${reference_page[@]}")" \
    "$(med "${reference_file[@]}")" "$(med "${reference_convert[@]}")" - "$(med "${reference_cpu[@]}")"
echo
echo "whole job, paste to MP3: Drevolk median ${drevolk_median} ms, curl + ffmpeg median" \
    "${reference_median} ms of $RUNS runs"
ratio_ok=$(verdict "$ratio" "$RATIO_BAR")
echo "ratio: $ratio (bar $RATIO_BAR: $ratio_ok); median of the rounds' own ratios" \
    "$(med "${round_ratios[@]}")"
echo "longest gap of the event loop's 5 ms probe: ${longest_stall} ms over $RUNS jobs (median of" \
    "the jobs' longest $(med "${stalls[@]}") ms); in it $(field stall_cpu_ms "$longest_stall_line") ms" \
    "on a processor, $(field stall_wait_ms "$longest_stall_line") ms waiting for one, at" \
    "$(field stall_at_ms "$longest_stall_line") ms"
echo "longest stall on Drevolk's code (one event's handling, less its wait for a processor):" \
    "${longest_handling} ms over $RUNS jobs (median of the jobs' longest $(med "${handlings[@]}") ms);" \
    "$(field handler_cpu_ms "$longest_handling_line") ms on a processor, at" \
    "$(field handler_at_ms "$longest_handling_line") ms (bar ${STALL_BAR_MS} ms: $stall_ok)"

# The paced site: the download takes longer than the encode, which runs while the video arrives.
# At least ten seconds, and half as long again as ffmpeg alone takes for the clip on this machine.
make_flv "$ARTIFACTS/paced.flv" "$PACED_SECONDS"
paced_bytes=$(stat -c %s "$ARTIFACTS/paced.flv")
began=$(now_ns)
ffmpeg -y -i "$ARTIFACTS/paced.flv" -f mp3 -acodec libmp3lame -b:a 160k -ar 44100 -ac 2 \
    "$ARTIFACTS/paced.mp3" </dev/null >/dev/null 2>&1 || fail "ffmpeg could not convert"
paced_encode_ms=$(ms_between "$began" "$(now_ns)")
paced_download_ms=$((paced_encode_ms * 3 / 2))
[ "$paced_download_ms" -ge $((PACED_DOWNLOAD_SECONDS * 1000)) ] ||
    paced_download_ms=$((PACED_DOWNLOAD_SECONDS * 1000))
restart_site --page "$VIDEO_ID=Whole Job" --video "$VIDEO_ID=$ARTIFACTS/paced.flv" \
    --drip $((paced_bytes * 1000 / paced_download_ms))
echo
echo "paced video: ${PACED_SECONDS} s, $paced_bytes bytes sent over ${paced_download_ms} ms;" \
    "ffmpeg alone encodes it in ${paced_encode_ms} ms"
paced_download_job() {
    local work=$ARTIFACTS/paced-reference params began ended
    rm -rf "$work"
    mkdir -p "$work"
    began=$(now_ns)
    curl -sf -o "$work/page.html" "$PAGE_ADDRESS" || fail "curl could not fetch the page"
    params=$(grep -o -m 1 'video_id=[^&"]*&t=[^&"]*' "$work/page.html") || fail "no video in the page"
    curl -sf -o "$work/file.flv" "http://www.youtube.com/get_video.php?$params" ||
        fail "curl could not fetch the file"
    ended=$(now_ns)
    paced_reference+=("$(ms_between "$began" "$ended")")
    echo "  curl alone download_ms=${paced_reference[-1]}"
}
paced_drevolk_job() {
    drevolk_job
    paced_drevolk+=("$(field drevolk_ms "$drevolk_line")")
    box_to_mp3+=("$(field box_to_mp3_ms "$drevolk_line")")
    echo "  drevolk   $drevolk_line"
}
paced_drevolk=() paced_reference=() box_to_mp3=()
for round in $(seq "$RUNS"); do
    echo "paced round $round"
    alternate "$round" paced_drevolk_job paced_download_job
done
paced_ratio=$(awk -v a="$(med "${paced_drevolk[@]}")" -v b="$(med "${paced_reference[@]}")" \
    'BEGIN {printf "%.3f", a / b}')
paced_ok=$(verdict "$paced_ratio" "$PACED_RATIO_BAR")
box_median=$(med "${box_to_mp3[@]}")
box_longest=$(printf '%s\n' "${box_to_mp3[@]}" | sort -g | tail -n 1)
box_ok=$(verdict "$box_longest" "$BOX_TO_MP3_BAR_MS")
echo
echo "paced: whole job median $(med "${paced_drevolk[@]}") ms, curl download alone median" \
    "$(med "${paced_reference[@]}") ms; ratio $paced_ratio (bar $PACED_RATIO_BAR: $paced_ok)"
echo "box close to the MP3 under its name: median $box_median ms, longest $box_longest ms" \
    "(bar $BOX_TO_MP3_BAR_MS ms: $box_ok)"
for verdict_text in "$ratio_ok" "$stall_ok" "$paced_ok" "$box_ok"; do
    [ "$verdict_text" = "within the bar" ] || exit 3
done
