#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One benchmark's smoke run for ./test, small and once: it fails when the benchmark cannot run or
# prints no figure, never on a time. A benchmark that misses a bar exits 3, which is no failure
# here: a loaded machine or a sanitized build misses bars by right.
#   bench/smoke.sh --figure REGEX [--figure REGEX]... -- COMMAND [ARGS...]
#   each REGEX (extended) must match a line of what the benchmark prints
set -uo pipefail
BAR_MISSED=3
usage() {
    echo "usage: $0 --figure REGEX... -- COMMAND..." >&2
    exit 2
}
figures=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    [ "$1" = --figure ] && [ $# -ge 2 ] || usage
    figures+=("$2")
    shift 2
done
[ $# -ge 2 ] && [ ${#figures[@]} -gt 0 ] || usage
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
case $status in
0) ;;
"$BAR_MISSED") echo "(a bar was missed: a smoke run does not judge times)" ;;
*)
    echo "FAIL: $* exited with status $status" >&2
    exit 1
    ;;
esac
for figure in "${figures[@]}"; do
    grep -Eq -- "$figure" "$output" || { echo "FAIL: no figure matching /$figure/" >&2; exit 1; }
done
# A script is named, not the shell that runs it.
what=$(basename "$1")
[ "$what" != bash ] || what=$(basename "$2")
echo "PASS: $what ran and printed its figures"
