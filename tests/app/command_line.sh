#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --help and --version answer on standard output and exit 0 with no display at all; a usage error says
# so on standard error with the usage line and exits 2, with a display or without one.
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

# The usage errors are found before any window: the program's own runtime folder stays untouched.
runtime=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$runtime"' EXIT
usage_error() {
    local status=0
    XDG_RUNTIME_DIR=$runtime "$@" >"$out" 2>"$err" || status=$?
    [ "$status" -eq 2 ] || fail "$* exited with $status, not 2"
    grep -q '^Usage: drevolk \[options\] \[address\]$' "$err" || fail "$* did not give the usage line"
    [ ! -s "$out" ] || fail "$* wrote to stdout"
}
for display in none offscreen; do
    if [ "$display" = none ]; then
        start=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program")
    else
        start=(env QT_QPA_PLATFORM=offscreen "$program")
    fi
    usage_error "${start[@]}" --bogus
    grep -q "^drevolk: Unknown option 'bogus'.$" "$err" || fail "display $display: --bogus unnamed"
    usage_error "${start[@]}" -platform offscreen
    usage_error "${start[@]}" http://a/ http://b/
    grep -q 'more than one address' "$err" || fail "display $display: two addresses taken"
done
[ -z "$(ls -A "$runtime")" ] || fail "a usage error left files in the runtime folder"
# The program's name, never the path it was started with, whose length is anyone's.
deep_root=$(mktemp -d)
trap 'rm -f "$out" "$err"; rm -rf "$runtime" "$deep_root"' EXIT
deep=$deep_root/$(printf 'a%.0s' {1..100})/$(printf 'b%.0s' {1..100})
mkdir -p "$deep"
ln -s "$program" "$deep/drevolk"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$deep/drevolk" --help >"$out" 2>"$err" ||
    fail "--help from a deep folder exited with $?"
[ "$(head -n 1 "$out")" = 'Usage: drevolk [options] [address]' ] ||
    fail "--help does not start with the usage line"
long=$(awk 'length > 80' "$out")
[ -z "$long" ] || fail "--help from a deep folder has lines over 80 columns: $long"
run --help
grep -q '\[address\]' "$out" || fail "--help does not show the address"
grep -q 'at most one' "$out" || fail "--help does not say at most one address"
long=$(awk 'length > 80' "$out")
[ -z "$long" ] || fail "--help has lines over 80 columns: $long"

# Without a display, a start that would be the window says so in one line and exits 1, leaving
# nothing in its runtime folder.
for display in unset unreachable; do
    for address in "" http://www.youtube.com/watch?v=abc; do
        status=0
        if [ "$display" = unset ]; then
            env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" \
                "$program" $address >"$out" 2>"$err" || status=$?
            expected='^drevolk: there is no display to open the window on (DISPLAY is not set)$'
        else
            env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4242 XDG_RUNTIME_DIR="$runtime" \
                "$program" $address >"$out" 2>"$err" || status=$?
            expected='^drevolk: the window cannot be opened on display :4242'
        fi
        [ "$status" -eq 1 ] || fail "display $display, '$address': exited with $status, not 1"
        grep -q "$expected" "$err" || fail "display $display, '$address': no clear message"
        [ "$(wc -l <"$err")" -eq 1 ] || fail "display $display, '$address': more than one line"
        [ -z "$(ls -A "$runtime")" ] || fail "display $display: left $(ls -A "$runtime")"
    done
done
echo PASS
