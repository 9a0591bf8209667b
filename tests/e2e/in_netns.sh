#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# in_netns.sh COMMAND...: runs COMMAND where only loopback exists and the video site's host name means
# this machine.
set -euo pipefail
source "$(dirname "$0")/netns.sh"
exec "$@"
