#!/usr/bin/env bash
# --help and --version answer on standard output and exit 0 with no display at all.
set -euo pipefail
program=$1
version=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "stdout:" >&2
    cat "$out" >&2
    echo "stderr:" >&2
    cat "$err" >&2
    exit 1
}
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$out" 2>"$err"; }

for help in --help -h; do
    run "$help" || fail "$help exited with $?"
    grep -q -- '--version' "$out" || fail "$help does not list --version"
    grep -q 'MP3' "$out" || fail "$help does not say what the program does"
    [ ! -s "$err" ] || fail "$help wrote to stderr"
done
run --version || fail "--version exited with $?"
[ "$(cat "$out")" = "drevolk $version" ] || fail "--version printed the wrong text"
[ ! -s "$err" ] || fail "--version wrote to stderr"
echo PASS
