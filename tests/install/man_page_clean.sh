#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page formats without a warning from man or groff, the way lintian reads it, and man
# finds its one-line summary.
#   man_page_clean.sh PAGE
set -euo pipefail
page=$1
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: $warnings" >&2; exit 1; }
lexgrog "$page" | grep -q 'drevolk - turn' || { echo "FAIL: man finds no summary" >&2; exit 1; }
echo PASS
