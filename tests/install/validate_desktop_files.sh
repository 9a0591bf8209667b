#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream description pass their validators; skips when a validator is
# not installed.
set -euo pipefail
desktop_entry=$1
metainfo=$2
missing=()
command -v desktop-file-validate >/dev/null || missing+=(desktop-file-validate)
command -v appstreamcli >/dev/null || missing+=(appstreamcli)
if [ ${#missing[@]} -gt 0 ]; then
    echo "SKIP: not installed: ${missing[*]}"
    exit 77
fi
desktop-file-validate "$desktop_entry"
# Hints are advice; an error or warning fails the check.
appstreamcli validate --no-net --pedantic "$metainfo"
