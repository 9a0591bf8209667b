# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the end-to-end scripts: a private X server, the program in a folder of its own, and ways to
# find, click and photograph its windows. Source it; set ARTIFACTS first.
set -euo pipefail

# The program's job log goes with the run's other artifacts, not into the user's own.
export XDG_STATE_HOME="$ARTIFACTS/state"
job_log="$XDG_STATE_HOME/drevolk/jobs.log"
line_store="$XDG_STATE_HOME/drevolk/line.db"
# So does the place where the window was left: a run starts from no earlier run's place.
export XDG_CONFIG_HOME="$ARTIFACTS/config"
# So is its runtime folder, where a start finds the running window: a run's program never hands its
# address to another run's window, nor to the user's own. Short, for the socket's name.
private_runtime=$(mktemp -d /tmp/drevolk-run.XXXXXX)
export XDG_RUNTIME_DIR=$private_runtime

started_pids=()
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$private_runtime"
}
trap cleanup EXIT

# Keeps what a failed run leaves for a person to look at, and says where it is.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ] && [ -n "${ARTIFACTS:-}" ]; then
        import -window root "$ARTIFACTS/failed.png" 2>/dev/null || true
    fi
    [ -n "${ARTIFACTS:-}" ] && echo "logs and screenshots of this run: $ARTIFACTS" >&2
    exit 1
}

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# start_xvfb [WIDTHxHEIGHT [XVFB_OPTIONS...]]: a private X server, 1024x768 unless told. The server
# takes the first free display itself and says which, so that tests running at once never share one.
start_xvfb() {
    local size=${1:-1024x768} said
    shift || true
    said=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${size}x24" -noreset -nolisten tcp "$@" 3>"$said" >/dev/null 2>&1 &
    started_pids+=($!)
    wait_until 10 [ -s "$said" ] || { rm -f "$said"; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -n 1 "$said")"
    rm -f "$said"
    wait_until 10 xdpyinfo_ok || fail "Xvfb did not answer on $DISPLAY"
}
xdpyinfo_ok() { xdotool getdisplaygeometry >/dev/null 2>&1; }

# two_monitors: the X screen, twice as wide as high and a half, split into the monitors LEFT and
# RIGHT side by side, as two screens of a desktop.
two_monitors() {
    local width height
    read -r width height < <(xdotool getdisplaygeometry)
    local half=$((width / 2))
    xrandr --setmonitor LEFT "$half/270x$height/203+0+0" screen >/dev/null
    xrandr --setmonitor RIGHT "$half/270x$height/203+$half+0" none >/dev/null
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "the X server keeps one monitor"
}

# start_window_manager: openbox on the display, as a user's desktop has a manager.
start_window_manager() {
    openbox --sm-disable >"$ARTIFACTS/openbox.log" 2>&1 &
    started_pids+=($!)
    wait_until 10 window_manager_running || fail "openbox did not start"
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# managed WINDOW: the manager has taken WINDOW and shows it.
managed() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }

# install_program BIN_DIR APP_DIR: the program and its converter in a folder of their own, so its
# downloads land there.
install_program() {
    mkdir -p "$2"
    cp "$1/drevolk" "$1/avf.dll" "$1/avf-check.so" "$2/"
}

# start_program BIN_DIR [ARGS...]
start_program() {
    "$1/drevolk" "${@:2}" >"$ARTIFACTS/drevolk.log" 2>&1 &
    program_pid=$!
    started_pids+=($program_pid)
    wait_until 20 main_window_found || fail "no window named Drevolk appeared"
}

# start_program_int APP_DIR: the program in APP_DIR, started with SIGINT at its default, which a
# shell's background job would ignore; its output added to the run's log.
start_program_int() {
    env --default-signal=INT "$1/drevolk" >>"$ARTIFACTS/drevolk.log" 2>&1 &
    program_pid=$!
    started_pids+=($program_pid)
    wait_until 20 main_window_found || fail "no window named Drevolk appeared"
}
# collect_program: waits for the program that has left and forgets it; its status in `status`.
collect_program() {
    status=0
    wait "$program_pid" || status=$?
    started_pids=("${started_pids[@]:0:${#started_pids[@]}-1}")
    echo "the program left with status $status"
}
# Running, as opposed to gone or only waiting to be collected.
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}
program_left() { ! running "$program_pid"; }
job_log_lines() { [ -f "$job_log" ] && wc -l <"$job_log" || echo 0; }
# The jobs the line on disk keeps, the one that ran first: address, stage and FLV, one a line.
kept_jobs() {
    [ -f "$line_store" ] || return 0
    sqlite3 -separator ' ' "$line_store" \
        "SELECT address, stage, flv FROM jobs WHERE ending IS NULL ORDER BY stage = 0, id"
}
# The next start takes up nothing: a case that leaves jobs kept clears them for the next one.
forget_kept_jobs() { rm -f "$line_store" "$line_store-wal" "$line_store-shm"; }
# expect_kept_job FLV LINES_BEFORE WAY: the program left by WAY with one job, kept for the next
# start under FLV and not logged; the line is then cleared for the next case.
expect_kept_job() {
    [ "$(job_log_lines)" -eq "$2" ] || fail "a kept job was logged on $3: $(tail -n 1 "$job_log")"
    local kept
    kept=$(kept_jobs)
    echo "kept: $kept"
    [[ $kept == "http://"*" "[34]" $1" ]] || fail "the line on disk after $3 keeps: $kept"
    forget_kept_jobs
}

# Ids of the shown windows whose title is exactly TITLE, one a line. xdotool's search ignores case
# and sees hidden windows too (Qt keeps an unmapped one named after the program), so each
# candidate's title is compared again, case and all.
windows_named() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && echo "$id"
    done
    return 0
}
# The window a box says it belongs to, as a decimal id; empty for a window that belongs to none.
transient_for() {
    local line
    line=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null) || return 0
    [[ $line =~ window\ id\ \#\ (0x[0-9a-fA-F]+) ]] && echo $((BASH_REMATCH[1]))
    return 0
}
# The main window: titled "Drevolk" and nobody's box.
main_window_found() {
    local id
    for id in $(windows_named Drevolk); do
        if [ -z "$(transient_for "$id")" ]; then
            main_window=$id
            return 0
        fi
    done
    return 1
}
# A box titled TITLE that belongs to the main window, shown now; its id in `box`.
box_found() {
    local id
    for id in $(windows_named "$1"); do
        if [ "$(transient_for "$id")" = "$main_window" ]; then
            box=$id
            return 0
        fi
    done
    return 1
}
window_count() { windows_named "$1" | grep -c . || true; }
no_window_named() { [ "$(window_count "$1")" -eq 0 ]; }
no_box_named() { ! box_found "$1"; }

window_position() { xdotool getwindowgeometry "$main_window" | awk '/Position/ {print $2}'; }
window_size() { xdotool getwindowgeometry "$main_window" | awk '/Geometry/ {print $2}'; }
position_is() { [ "$(window_position)" = "$1" ]; }
size_is() { [ "$(window_size)" = "$1" ]; }

# click_at X Y: a left click at window coordinates of the main window.
click_at() {
    xdotool mousemove --window "$main_window" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

type_address() {
    xdotool windowfocus --sync "$main_window" || true
    click_at 140 65
    xdotool key ctrl+a
    xdotool type --delay 2 "$1"
}

screenshot() {
    import -window root "$ARTIFACTS/$1.png"
}
# shot NAME: the main window alone, so that pixels are at window coordinates.
shot() { import -window "$main_window" "$ARTIFACTS/$1.png"; }
# pixel SHOT X Y: "R G B" of one pixel of a screenshot.
pixel() {
    convert "$ARTIFACTS/$1.png" -crop "1x1+$2+$3" -depth 8 \
        -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}
# differing_pixels SHOT1 SHOT2 X Y W H: how many pixels of that rectangle differ.
differing_pixels() {
    compare -metric AE "$ARTIFACTS/$1.png[$5x$6+$3+$4]" "$ARTIFACTS/$2.png[$5x$6+$3+$4]" null: 2>&1 ||
        true
}

# close_box TITLE [SECONDS]: waits for the box itself, then answers it with Return, given only while
# that box holds the keyboard focus; Return is given again only when the box is still there 10 s
# later (a key lost under load). Return never reaches another window.
close_box() {
    local title=$1 seconds=${2:-60}
    wait_until "$seconds" box_found "$title" || return 1
    screenshot "box-$title"
    local tries
    for tries in 1 2 3 4 5; do
        box_found "$title" || return 0
        xdotool windowfocus --sync "$box" 2>/dev/null || true
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ] && xdotool key Return
        wait_until 10 box_gone "$title" "$box" && return 0
    done
    fail "the $title box did not take Return"
}
box_gone() { ! windows_named "$1" | grep -qx "$2"; }

# The files the program holds open in $folder: while one is there, a download is under way.
staged_files() { ls -l "/proc/$program_pid/fd" 2>/dev/null | grep -F -- "$folder/" || true; }
downloading() { [ -n "$(staged_files)" ]; }

# expect_download_dropped WHAT COMMAND...: COMMAND (WHAT, in messages) stops the running download:
# the site sees its connection dropped, the program lets its staged file go, leaves nothing in
# $folder but MP3s, and lives on.
expect_download_dropped() {
    local what=$1 let_go_before
    shift
    let_go_before=$(site_let_go_count)
    "$@"
    site_let_go() { [ "$(site_let_go_count)" -gt "$let_go_before" ]; }
    wait_until 10 site_let_go || fail "$what did not drop the download's connection"
    released() { [ -z "$(staged_files)" ]; }
    wait_until 10 released || fail "the program still holds a staged file: $(staged_files)"
    screenshot cancelled
    local leftovers
    leftovers=$(find "$folder" -mindepth 1 -not -name '*.mp3')
    [ -z "$leftovers" ] || fail "files left after $what: $leftovers"
    kill -0 "$program_pid" || fail "the program died"
}
