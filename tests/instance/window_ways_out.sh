#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under a private X server: the quit symbol, and the X server's end, each take the
# window's socket and its lock with them, and the next start is the window.
BIN_DIR=$1
ARTIFACTS=$2
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/../e2e/lib.sh"
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
install_program "$BIN_DIR" "$work/app"
socket="$XDG_RUNTIME_DIR/drevolk.socket"
lock="$XDG_RUNTIME_DIR/drevolk.lock"
names_gone() { [ ! -e "$socket" ] && [ ! -e "$lock" ]; }
serving() { [ -S "$socket" ] && [ -e "$lock" ]; }

echo "-- the quit symbol"
start_xvfb
start_program "$work/app"
wait_until 10 serving || fail "the window made no socket"
click_at 377 41
wait_until 10 program_left || fail "the program was still there after the quit symbol"
collect_program
[ "$status" -eq 0 ] || fail "the quit symbol ended the program with $status"
names_gone || fail "the quit symbol left $(ls -A "$XDG_RUNTIME_DIR")"

echo "-- the X server ends"
start_program "$work/app"
wait_until 10 serving || fail "the next start made no socket"
xvfb_pid=${started_pids[0]}
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
wait_until 20 program_left || fail "the program outlived its X server"
collect_program
names_gone || fail "the X server's end left $(ls -A "$XDG_RUNTIME_DIR")"
echo PASS
