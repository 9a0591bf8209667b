#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, drawing off screen: the first start is the window; a later start hands its
# address over and exits 0, and one with a control character in its address is refused by the
# window as an invalid address; a window killed outright leaves its socket behind and the next
# start is the window all the same; starts at once make one window; without XDG_RUNTIME_DIR a
# private folder in TMPDIR serves, and a folder others may enter is not used, nor a runtime folder
# others may write to; the socket is the user's alone whatever the umask; a clean quit leaves
# nothing.
set -euo pipefail
BIN_DIR=$1
work=$(mktemp -d)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    local log
    for log in "$work"/*.log; do
        [ -e "$log" ] && { echo "== $log" && cat "$log"; } >&2
    done
    exit 1
}
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

export QT_QPA_PLATFORM=offscreen XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/app"
cp "$BIN_DIR/drevolk" "$BIN_DIR/avf.dll" "$BIN_DIR/avf-check.so" "$work/app/"
program=$work/app/drevolk
socket=$XDG_RUNTIME_DIR/drevolk.socket

start_window() {
    "$program" "$@" >>"$work/window.log" 2>&1 &
    window=$!
    started+=("$window")
}
end_window() {
    kill -9 "$window"
    wait "$window" 2>/dev/null || true
}
# A later start, its exit status printed; `timeout` only guards the test itself.
later_start() {
    local status=0
    timeout 60 "$program" "$@" >>"$work/later.log" 2>&1 || status=$?
    echo "$status"
}

echo "-- a later start hands its address to the window and exits 0"
start_window
wait_until 30 [ -S "$socket" ] || fail "the window made no socket"
[ "$(later_start http://www.youtube.com/watch?v=one)" = 0 ] || fail "the address was not handed over"
[ "$(later_start)" = 0 ] || fail "a start without an address was not handed over"
echo "-- an address the window refuses fails the later start, which says why"
[ "$(later_start http://example.invalid/watch)" = 1 ] || fail "an invalid address was taken"
grep -q "did not take the address: Not a valid YouTube Address" "$work/later.log" ||
    fail "the invalid address's reason was not said"
echo "-- so does one with a control character, as the window refuses it, not as a usage error"
[ "$(later_start "$(printf 'http://www.youtube.com/watch?v=a\tb')")" = 1 ] ||
    fail "an address with a tab was not refused by the window"
[ "$(grep -c "did not take the address: Not a valid YouTube Address" "$work/later.log")" = 2 ] ||
    fail "the address with a tab was not refused as an invalid address"
kill -0 "$window" || fail "the window ended"

echo "-- a window killed outright leaves its socket; the next start is the window all the same"
end_window
[ -S "$socket" ] || fail "the killed window's socket is gone: nothing stale to test"
start_window
sleep 2
kill -0 "$window" 2>/dev/null || fail "the start after a killed window did not stay"
[ "$(later_start http://www.youtube.com/watch?v=two)" = 0 ] || fail "the new window took nothing"
end_window

echo "-- a first start with a control character in its address is the window all the same"
start_window "$(printf 'http://www.youtube.com/watch?v=a\nb')"
wait_until 30 [ -S "$socket" ] || fail "the window with a control character made no socket"
kill -0 "$window" 2>/dev/null || fail "the start with a control character did not stay"
end_window

echo "-- starts at once make one window, and the others hand over"
racers=()
for _ in 1 2 3 4; do
    "$program" >>"$work/race.log" 2>&1 &
    racers+=($!)
    started+=($!)
done
running() {
    local pid count=0
    for pid in "${racers[@]}"; do
        kill -0 "$pid" 2>/dev/null && count=$((count + 1))
    done
    echo "$count"
}
one_left() { [ "$(running)" -eq 1 ]; }
wait_until 60 one_left || fail "$(running) of the racing starts are running"
sleep 1
one_left || fail "the window among the racing starts ended"
for pid in "${racers[@]}"; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        [ "$status" -eq 0 ] || fail "a racing start exited with $status"
    else
        window=$pid
    fi
done
end_window

echo "-- without XDG_RUNTIME_DIR: a folder of this user alone in TMPDIR"
unset XDG_RUNTIME_DIR
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
private="$TMPDIR/drevolk-$(id -u)"
start_window
wait_until 30 [ -S "$private/drevolk.socket" ] || fail "no socket in $private"
[ "$(stat -c %a "$private")" = 700 ] || fail "$private is open to others"
[ "$(later_start http://www.youtube.com/watch?v=three)" = 0 ] || fail "not handed over through $private"
end_window
! grep -q 'XDG_RUNTIME_DIR' "$work/window.log" || fail "the toolkit's runtime warning was printed"

echo "-- a runtime folder others may write to, or of another user, is passed over"
mkdir -m 777 "$work/open-runtime"
passed_over=("$work/open-runtime")
# Only root can give a folder to another user.
if [ "$(id -u)" -eq 0 ]; then
    mkdir -m 700 "$work/foreign-runtime"
    chown 65534:65534 "$work/foreign-runtime"
    passed_over+=("$work/foreign-runtime")
fi
for runtime in "${passed_over[@]}"; do
    export XDG_RUNTIME_DIR=$runtime
    # The socket a killed window left is no sign of this one.
    rm -f "$private/drevolk.socket"
    start_window
    wait_until 30 [ -S "$private/drevolk.socket" ] || fail "no socket in $private beside $runtime"
    [ -z "$(ls -A "$runtime")" ] || fail "$runtime was used"
    # Each its own address: the killed window before kept the last one for the next start.
    [ "$(later_start "http://www.youtube.com/watch?v=${runtime##*/}")" = 0 ] ||
        fail "not handed over beside $runtime"
    end_window
done
unset XDG_RUNTIME_DIR

echo "-- whatever the umask, the socket is the user's alone; a clean quit takes socket and lock"
umask_before=$(umask)
umask 000
rm -f "$private/drevolk.socket"
start_window
umask "$umask_before"
wait_until 30 [ -S "$private/drevolk.socket" ] || fail "no socket under umask 000"
[ "$(stat -c %a "$private/drevolk.socket")" = 600 ] ||
    fail "the socket is $(stat -c %a "$private/drevolk.socket") under umask 000"
[ "$(stat -c %a "$private/drevolk.lock")" = 600 ] || fail "the lock is open to others"
kill -TERM "$window"
status=0
wait "$window" || status=$?
[ "$status" -eq 0 ] || fail "the window ended with $status on SIGTERM"
[ -z "$(ls -A "$private")" ] || fail "a clean quit left $(ls -A "$private")"

chmod 755 "$private"
: >"$work/window.log"
start_window
wait_until 30 grep -q 'is not a folder of this user alone' "$work/window.log" ||
    fail "a folder others may enter was used without a word"
sleep 1
kill -0 "$window" 2>/dev/null || fail "without a channel, the window did not stay"
echo PASS
