# Sourced by the latency row and by keycost.sh: an X server of their own with a window
# manager, a bounded wait, and the 10 MB text of log-like lines. Expects $work (a scratch
# folder) and the array pids (processes to end at exit).

# Polls for at most $1 tenths of a second until the command after it succeeds.
poll() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Xvfb, reachable only with a cookie of its own, and openbox on it; DISPLAY is set.
start_x() {
    local cookie
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY="$work/Xauthority"
    touch "$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -dumbSched -nolisten tcp -auth "$XAUTHORITY" \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=("$!")
    poll 100 test -s "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
    unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=("$!")
    poll 100 xdotool getactivewindow >/dev/null || true
}

# Log-like lines of 40 to 120 bytes, 10 MB, into file $1.
make_ten_megabytes() {
    awk 'BEGIN { srand(7); n = 0; while (n < 10000000) {
            line = sprintf("2026-12-18 12:%02d:%02d INFO request %d", n % 60, n % 59, n);
            while (length(line) < 40 + (n * 7) % 80) line = line " served";
            printf "%s\r\n", line; n += length(line) + 2 } }' >"$1"
}
