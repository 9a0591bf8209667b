# Shared by the end-to-end scripts: a private X server, the program in a folder of its own, and ways to
# find, click and photograph its windows. Source it; set ARTIFACTS first.
set -euo pipefail

started_pids=()
cleanup() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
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

start_xvfb() {
    local display
    for display in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
        Xvfb ":$display" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
        started_pids+=($!)
        export DISPLAY=":$display"
        wait_until 10 xdpyinfo_ok && return 0
        fail "Xvfb did not start on :$display"
    done
    fail "no free X display"
}
xdpyinfo_ok() { xdotool getdisplaygeometry >/dev/null 2>&1; }

# install_program BIN_DIR APP_DIR: the program and its converter in a folder of their own, so its
# downloads land there.
install_program() {
    mkdir -p "$2"
    cp "$1/drevolk" "$1/avf.dll" "$2/"
}

start_program() {
    "$1/drevolk" >"$ARTIFACTS/drevolk.log" 2>&1 &
    program_pid=$!
    started_pids+=($program_pid)
    wait_until 20 main_window_found || fail "no window named Drevolk appeared"
}

# Windows named exactly NAME, one id a line.
windows_named() { xdotool search --name "^$1\$" 2>/dev/null || true; }
main_window_found() {
    main_window=$(windows_named Drevolk | head -n 1)
    [ -n "$main_window" ]
}
window_count() { windows_named "$1" | grep -c . || true; }
no_window_named() { [ "$(window_count "$1")" -eq 0 ]; }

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

# close_box TITLE: answers the box with Return once it is shown; the main window shares its title
# "Drevolk" with the completion box, so a box is a second window of that name.
close_box() {
    local want=1
    [ "$1" = Drevolk ] && want=2
    wait_until 60 box_shown "$1" "$want" || return 1
    local box
    box=$(windows_named "$1" | grep -v -x "$main_window" | tail -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    screenshot "box-$1"
    xdotool key Return
}
box_shown() { [ "$(window_count "$1")" -ge "$2" ]; }
