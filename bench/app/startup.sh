#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up of the window and its idle memory, under a private X server, by public tools only.
# For each of RUNS runs, from starting `drevolk`:
#   drawn      when the X server's screen first holds the painted skin where the centred window
#              lies (the pale band of its status line), read from the screen file that Xvfb keeps
#              (-fbdir): no request to the X server, so the measurement does not slow the program;
#   processor  the processor time the program had used by then, all threads: our own cost, apart
#              from a machine busy with other work;
#   VmRSS      the resident memory of the idle program two seconds later.
# Medians are compared with the bars (300 ms to a drawn window, 60 MiB); exits 3 when one is missed.
#
#   bench/app/startup.sh BUILD_DIR [RUNS]   a build folder (Release for figures that count), or the
#                                           folder holding its drevolk and avf.dll
set -euo pipefail
BIN_DIR=$(realpath "$1")
[ -x "$BIN_DIR/bin/drevolk" ] && BIN_DIR="$BIN_DIR/bin"
RUNS=${2:-9}
START_BAR_MS=300
RSS_BAR_KIB=$((60 * 1024))

ARTIFACTS=$(mktemp -d)
source "$(dirname "$0")/../../tests/e2e/lib.sh"
trap 'cleanup; rm -rf "$ARTIFACTS"' EXIT
install_program "$BIN_DIR" "$ARTIFACTS/app"

# A private X server whose screen is also a file, an XWD image.
mkdir "$ARTIFACTS/screen"
start_xvfb 1024x768 -fbdir "$ARTIFACTS/screen"
screen_file="$ARTIFACTS/screen/Xvfb_screen0"

# XWD header words: 0 header size, 11 bits per pixel, 12 bytes per line, 19 colour entries. The
# pixels follow the colour entries as blue, green, red, pad.
read -r -a header <<<"$(od -An -t u4 --endian=big -N 100 "$screen_file" | tr -s ' \n' ' ')"
# The 400 x 280 window centred on the screen; a point of its status line right of the text.
band_x=$(((1024 - 400) / 2 + 395))
band_y=$(((768 - 280) / 2 + 270))
band_at=$((header[0] + header[19] * 12 + band_y * header[12] + band_x * header[11] / 8))
painted() { [ "$(od -An -t u1 -j "$band_at" -N 3 "$screen_file")" = " 242 228 222" ]; }

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
no_window() { [ -z "$(windows_named Drevolk)" ]; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Processor time of all threads of PID so far, in ms.
cpu_ms() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {print int(ns / 1e6)}'; }

load=$(cut -d ' ' -f 1-3 /proc/loadavg)
draws=()
cpus=()
rss=()
for run in $(seq "$RUNS"); do
    painted && fail "the screen shows a window before the program starts"
    began=$(now_ms)
    "$ARTIFACTS/app/drevolk" >/dev/null 2>&1 &
    pid=$!
    started_pids+=($pid)
    until painted; do
        [ $(($(now_ms) - began)) -lt 20000 ] || fail "no window drawn after 20 s"
    done
    draws+=($(($(now_ms) - began)))
    cpus+=("$(cpu_ms "$pid")")
    [ -n "$(windows_named Drevolk)" ] || fail "what was drawn is not the window Drevolk"
    sleep 2
    rss+=("$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    wait_until 10 no_window || fail "the window outlived its program"
    echo "run $run: drawn after ${draws[-1]} ms (${cpus[-1]} ms of processor)," \
        "idle VmRSS ${rss[-1]} KiB"
done

draw_median=$(printf '%s\n' "${draws[@]}" | median)
cpu_median=$(printf '%s\n' "${cpus[@]}" | median)
rss_median=$(printf '%s\n' "${rss[@]}" | median)
verdict() { [ "$1" -le "$2" ] && echo "within the bar" || echo "OVER the bar"; }
echo "load average before the runs: $load"
echo "start-up to a drawn window: median ${draw_median} ms of $RUNS runs," \
    "${cpu_median} ms of processor (bar ${START_BAR_MS} ms: $(verdict "$draw_median" "$START_BAR_MS"))"
echo "idle resident memory: median $((rss_median / 1024)) MiB (${rss_median} KiB)" \
    "(bar 60 MiB: $(verdict "$rss_median" "$RSS_BAR_KIB"))"
[ "$draw_median" -le "$START_BAR_MS" ] && [ "$rss_median" -le "$RSS_BAR_KIB" ] || exit 3
