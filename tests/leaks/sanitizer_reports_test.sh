#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/sanitizer-reports fails on a leak with a frame of ours, wherever our program was copied,
# and on any error report; a leak whose every frame lies in a system library passes, counted. With
# a sanitized build's seeded_leak (its path as the argument), the real report of a real leak of ours
# fails it too, and the leaking program's own exit status is left as it was.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
filter="$root/scripts/sanitizer-reports"
seeded=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
asan='    #0 0x7f83a48b89cf in __interceptor_malloc asan_malloc_linux.cpp:69 </lib/x86_64-linux-gnu/libasan.so.8>'
libc='    #9 0x7f83a3a45249 in __libc_start_call_main libc_start_call_main.h:58 </lib/x86_64-linux-gnu/libc.so.6>'
header='==drevolk==18147==ERROR: LeakSanitizer: detected memory leaks'

# expect STATUS NAME LINES...: the filter over one report of LINES ends with STATUS.
expect() {
    local wanted=$1 name=$2 status=0
    shift 2
    rm -rf "$work/reports"
    mkdir "$work/reports"
    printf '%s\n' "$@" >"$work/reports/report.drevolk.1"
    "$filter" "$work/reports" >"$work/out" 2>&1 || status=$?
    [ "$status" -eq "$wanted" ] || { cat "$work/out" >&2; fail "$name: status $status, not $wanted"; }
}

expect 0 "inside system libraries only" "$header" "" \
    "Direct leak of 384 byte(s) in 1 object(s) allocated from:" "$asan" \
    '    #1 0x7f1 in FcPatternCreate (/usr/lib/x86_64-linux-gnu/libfontconfig.so.1+0x2a) </usr/lib/x86_64-linux-gnu/libfontconfig.so.1>' \
    '    #2 0x7f2 in FcInit ../src/fcinit.c:10 </lib/x86_64-linux-gnu/libfontconfig.so.1>' \
    "$libc" "" \
    "Direct leak of 1032 byte(s) in 1 object(s) allocated from:" \
    '    #0 0x7fa9f54b78d5 in __interceptor_realloc asan_malloc_linux.cpp:85 </lib/x86_64-linux-gnu/libasan.so.8>' \
    '    #1 0x7fa9f24a7a64  (/lib/x86_64-linux-gnu/libdbus-1.so.3+0x34a64) </lib/x86_64-linux-gnu/libdbus-1.so.3>' \
    '    #2 0x7ffffffff  (<unknown module>) <<null>>'
grep -q "2 leak(s) inside system libraries only" "$work/out" || fail "the system leak was not counted"
expect 1 "a frame in the built program" "$header" "" \
    "Direct leak of 96 byte(s) in 1 object(s) allocated from:" "$asan" \
    '    #1 0x5634f8e8d1e2 in drevolk::Form1::Load() /src/app/form1.cpp:4 </work/x/build/sanitize/bin/drevolk>' "$libc"
expect 1 "a frame in a copy of the program" "$header" "" \
    "Indirect leak of 8 byte(s) in 1 object(s) allocated from:" "$asan" \
    '    #1 0x7f1 in QObject::QObject(QObject*) qobject.cpp:9 </lib/x86_64-linux-gnu/libQt6Core.so.6>' \
    '    #2 0x5634f8e8d1e2 in main /src/main.cpp:4 </tmp/tmp.Ab12/app/drevolk>' "$libc"
expect 1 "the second leak is ours" "$header" "" \
    "Direct leak of 384 byte(s) in 1 object(s) allocated from:" "$asan" \
    '    #1 0x7f1 in FcInit </usr/lib/x86_64-linux-gnu/libfontconfig.so.1>' "" \
    "Direct leak of 4 byte(s) in 1 object(s) allocated from:" "$asan" \
    '    #1 0x5634 in helper /src/a.cpp:1 </work/x/build/sanitize/bin/avf.dll>'
expect 1 "a frame that names no module" "$header" "" \
    "Direct leak of 4 byte(s) in 1 object(s) allocated from:" \
    '    #0 0x7f83a48b89cf in __interceptor_malloc asan_malloc_linux.cpp:69' \
    '    #1 0x5634f8e8d1e2 in main /src/main.cpp:4'
expect 1 "an error report" \
    '==drevolk==1==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000015' \
    '    #0 0x55fddf0212aa in main /src/main.cpp:4 </work/x/build/sanitize/bin/drevolk>'
expect 1 "undefined behaviour" '/src/main.cpp:3:49: runtime error: signed integer overflow'
rm -rf "$work/reports"
mkdir "$work/reports"
"$filter" "$work/reports" || fail "no reports at all failed the filter"

if [ -n "$seeded" ]; then
    mkdir "$work/seeded"
    status=0
    LSAN_OPTIONS="${LSAN_OPTIONS:-}:log_path=$work/seeded/report" "$seeded" || status=$?
    [ "$status" -eq 0 ] || fail "seeded_leak ended with $status: a leak must leave the status alone"
    [ -n "$(ls -A "$work/seeded")" ] || fail "seeded_leak's leak was not reported"
    status=0
    "$filter" "$work/seeded" >"$work/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || { cat "$work/out" >&2; fail "the seeded leak passed the filter"; }
    grep -q "loseABlock" "$work/out" || fail "the filter did not show the seeded leak's stack"
fi
echo PASS
