#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program opens its window under a real X server and keeps running.
BIN_DIR=$1
ARTIFACTS=$2
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
source "$(dirname "$0")/lib.sh"

start_xvfb
app=$(mktemp -d)
trap 'cleanup; rm -rf "$app"' EXIT
install_program "$BIN_DIR" "$app"
start_program "$app"
sleep 1
kill -0 "$program_pid" 2>/dev/null || fail "the program died after it showed its window"
screenshot window-at-rest
[ -d "$app/Downloaded Files" ] || fail "no download folder beside the program"
echo "window up, screenshot in $ARTIFACTS/window-at-rest.png"
