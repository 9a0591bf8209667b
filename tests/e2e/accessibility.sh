#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Black box: the real window as assistive technology sees it, over a private session bus and its
# accessibility bus. Each control is found by role and name, a whole job runs through the
# accessibility actions alone, and the status line is read as it changes.
BIN_DIR=$1
ARTIFACTS=$2
# A private process namespace: the buses and the registry started on demand end with the test,
# whatever happens to it.
if [ -z "${DREVOLK_IN_PIDNS:-}" ]; then
    export DREVOLK_IN_PIDNS=1
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --pid --fork --mount-proc -- bash "$0" "$@"
    fi
    exec unshare --user --map-root-user --pid --fork --mount-proc -- bash "$0" "$@"
fi
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/netns.sh"

work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
make_flv "$work/clip.flv" 4
# Dripped, so the download lasts long enough to read the bar's value on the way.
start_site --page "song1=Blue Song" --video "song1=$work/clip.flv" --drip 20000
start_xvfb
install_program "$BIN_DIR" "$work/app"

dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" \
    2>"$ARTIFACTS/dbus.log" &
started_pids+=($!)
wait_until 10 [ -s "$work/bus-address" ] || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
# The accessibility bus, and the registry it starts, come up before the program asks for them.
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>"$ARTIFACTS/at-spi.log" &
started_pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_program "$work/app"

status=0
/usr/bin/python3 "$(dirname "$0")/accessibility.py" "$work/app/Downloaded Files" \
    "http://www.youtube.com/watch?v=song1" "Blue Song" || status=$?
[ $status -eq 0 ] || fail "the accessibility run failed ($status)"
ended() { [ ! -e "/proc/$program_pid" ] || grep -q '^State:.*Z' "/proc/$program_pid/status"; }
wait_until 10 ended || fail "Quit did not end the program"
program_status=0
wait "$program_pid" || program_status=$?
[ $program_status -eq 0 ] || fail "the program ended with status $program_status"
echo "PASS"
