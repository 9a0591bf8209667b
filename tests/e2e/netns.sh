# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the calling script again inside a private network and mount namespace in which the video
# site's host name points at this machine; only loopback exists there. Source it after lib.sh.
if [ -z "${DREVOLK_IN_NETNS:-}" ]; then
    export DREVOLK_IN_NETNS=1
    # lib.sh makes the run's runtime folder again in there.
    [ -z "${private_runtime:-}" ] || rmdir "$private_runtime"
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --net --mount --fork -- bash "$0" "$@"
    fi
    exec unshare --user --map-root-user --net --mount --fork -- bash "$0" "$@"
fi
ip link set lo up
hosts=$(mktemp)
printf '127.0.0.1 localhost www.youtube.com youtube.com\n' >"$hosts"
mount --bind "$hosts" /etc/hosts

# start_site ARGS...: the stand-in site on port 80; its process id in site_pid.
start_site() {
    local out
    out=$(mktemp)
    "$BIN_DIR/standin-site" --port 80 "$@" >"$out" 2>>"$ARTIFACTS/site.log" &
    site_pid=$!
    started_pids+=($site_pid)
    wait_until 10 grep -q 'listening on' "$out" || fail "the stand-in site did not start"
}

# start_site_for_ways TITLE FLV WAY...: the stand-in site with one watch page per WAY, its id the
# WAY itself and its title "TITLE WAY", each serving FLV.
start_site_for_ways() {
    local title=$1 flv=$2 way pages=()
    shift 2
    for way; do
        pages+=(--page "$way=$title $way" --video "$way=$flv")
    done
    start_site "${pages[@]}"
}

restart_site() {
    kill "$site_pid"
    wait "$site_pid" 2>/dev/null || true
    start_site "$@"
}
# How many times the site saw a client go away before a body was all sent.
site_let_go_count() { grep -c 'client went away' "$ARTIFACTS/site.log" || true; }

# make_flv PATH SECONDS: a small video with a tone, as the site would serve it.
make_flv() {
    ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:duration=$2" \
        -f lavfi -i "color=size=64x64:rate=10:duration=$2" \
        -c:v flv -c:a libmp3lame -ar 44100 -shortest "$1"
}
