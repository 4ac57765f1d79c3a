#!/usr/bin/env bash
# Typing latency as typing-latency tools measure it: the real program on an X server of its
# own (Xvfb, with a window manager), XTest key presses, and the time from each press to the
# first changed pixel of the window, KEYS keys a case. The floor is the same probe against
# the least an X client can do for a key. Prints the median and the 95th percentile.
#   bench/latency/latency.sh BUILD_DIR [KEYS [PROGRAM]]
# PROGRAM, another build of the program, compares it with the same probe.
set -euo pipefail
build=$(cd "$1" && pwd)
keys=${2:-30}
program=${3:-"$build/app/quillora"}
probe="$build/bench/latency_probe"
floor="$build/bench/latency_floor"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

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

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$work/Xauthority"
touch "$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
Xvfb -displayfd 3 -screen 0 1280x800x24 -dumbSched -nolisten tcp -auth "$XAUTHORITY" 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
pids+=("$!")
poll 100 test -s "$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=("$!")
poll 100 xdotool getactivewindow >/dev/null || true

# Log-like lines of 40 to 120 bytes up to 10 MB, and one line of 1 MB.
awk 'BEGIN { srand(7); n = 0; while (n < 10000000) {
        line = sprintf("2026-12-18 12:%02d:%02d INFO request %d", n % 60, n % 59, n);
        while (length(line) < 40 + (n * 7) % 80) line = line " served";
        printf "%s\r\n", line; n += length(line) + 2 } }' >"$work/ten.txt"
head -c 1048576 /dev/zero | tr '\0' 'w' >"$work/line.txt"

median_p95() {
    sort -n "$work/latencies" | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        p = int(0.95 * NR + 0.999); if (p < 1) p = 1;
        printf "%.2f %.2f\n", m, v[p] }'
}

floorMedian=""
floorP95=""
# Times KEYS keys into window $2 and prints them as case $1.
measure() {
    local name=$1 median p95
    "$probe" "$2" x "$keys" >"$work/latencies" 2>"$work/probe.log" || true
    read -r median p95 < <(median_p95)
    if [[ $(wc -l <"$work/latencies") -lt $keys ]]; then
        printf '%-34s failed: %s\n' "$name" "$(tail -n1 "$work/probe.log" 2>/dev/null)"
        return 0
    fi
    if [[ $name == *floor* ]]; then
        floorMedian=$median
        floorP95=$p95
        printf '%-34s median %6.2f ms  p95 %6.2f ms\n' "$name" "$median" "$p95"
    else
        printf '%-34s median %6.2f ms  p95 %6.2f ms  (+%.2f, +%.2f over the floor)\n' \
            "$name" "$median" "$p95" "$(awk -v a="$median" -v b="$floorMedian" 'BEGIN{print a-b}')" \
            "$(awk -v a="$p95" -v b="$floorP95" 'BEGIN{print a-b}')"
    fi
}

# Starts the program, waits for its window and gives it the keyboard; sets $window.
start_program() {
    # From the folder of the texts, where the Open dialog starts: a short name to type.
    (cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
    programPid=$!
    pids+=("$programPid")
    window=""
    poll 100 xdotool search --onlyvisible --pid "$programPid" --name QUILLORA >"$work/windows" ||
        { cat "$work/program.log" >&2; echo "the program showed no window" >&2; exit 1; }
    window=$(head -n1 "$work/windows")
    xdotool windowactivate --sync "$window" >/dev/null
    sleep 0.5
}

stop_program() {
    kill -9 "$programPid" 2>/dev/null || true
    wait "$programPid" 2>/dev/null || true
}

# Whether the program shows a window besides its main one (a dialog).
dialog_shown() {
    xdotool search --onlyvisible --pid "$programPid" --name . | grep -qvx "$window"
}

dialog_closed() {
    ! dialog_shown
}

# Opens a file of the texts' folder through File > Open, as the user would. The name is
# pasted: typed, a key now and then is lost while the name's completion list comes and goes,
# and the dialog takes any name.
open_file() {
    printf %s "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
    local clip=$!
    pids+=("$clip")
    xdotool key ctrl+o
    poll 100 dialog_shown || { echo "no Open dialog" >&2; exit 1; }
    sleep 0.3
    xdotool key ctrl+a ctrl+v
    sleep 0.5
    xdotool key Return
    poll 100 dialog_closed || { echo "the Open dialog did not close" >&2; exit 1; }
    kill "$clip" 2>/dev/null || true
    xdotool windowactivate --sync "$window" >/dev/null
    sleep 1
}

"$floor" >"$work/floor.id" &
floorPid=$!
pids+=("$floorPid")
poll 100 test -s "$work/floor.id"
floorWindow=$(head -n1 "$work/floor.id")
xdotool windowactivate --sync "$floorWindow"
sleep 0.3
measure "latency: floor (a minimal X client)" "$floorWindow"
# Gone before the program comes: xdotool counts a window without a process id as anyone's.
kill "$floorPid"
wait "$floorPid" 2>/dev/null || true

start_program
measure "latency: empty page" "$window"
stop_program

start_program
open_file ten.txt
eval "$(xdotool getwindowgeometry --shell "$window")"
# The vertical bar's middle, clicked with the middle button, puts the view there; a click
# in the view puts the caret in the middle.
xdotool mousemove --window "$window" $((WIDTH - 8)) $((HEIGHT / 2 + 20)) click 2
sleep 0.3
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 + 20)) click 1
sleep 0.3
measure "latency: middle of 10 MB" "$window"
stop_program

start_program
open_file line.txt
xdotool key ctrl+End
sleep 1
measure "latency: end of a 1 MB line" "$window"
stop_program
