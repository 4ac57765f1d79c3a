#!/usr/bin/env bash
# What a key costs in instructions, counted by callgrind: the real program under valgrind on
# an X server of its own, a text opened and the caret put as the latency row puts it, then
# KEYS keys typed with the count on, from the X event to the backing store's flush.
#   bench/latency/keycost.sh BUILD_DIR [TEXT [KEYS [OUT [PAUSE]]]]
# TEXT: empty (default), 10mb (the caret in the middle) or line1mb (at the end of it).
# Prints the instructions a key; OUT keeps callgrind's profile for callgrind_annotate.
# PAUSE, the seconds between keys (0.3): longer shows what a key after a pause adds.
# KEYCOST_PLAIN=1 counts the stock QPlainTextEdit instead (empty text only);
# KEYCOST_READER=1 runs the program with a screen reader (reader.py) on a bus of its own.
set -euo pipefail
build=$(cd "$1" && pwd)
text=${2:-empty}
keys=${3:-20}
out=${4:-}
pause=${5:-0.3}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    wait "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/common.sh"
start_x
case $text in
10mb) make_ten_megabytes "$work/t.txt" ;;
line1mb) head -c 1048576 /dev/zero | tr '\0' 'w' >"$work/t.txt" ;;
esac
program=("$build/app/quillora")
name=QUILLORA
if [[ -n ${KEYCOST_PLAIN:-} ]]; then
    program=("$build/bench/latency_plainedit")
    name=QPlainTextEdit
fi
counted=(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/callgrind.out"
    "${program[@]}")
if [[ -n ${KEYCOST_READER:-} ]]; then
    dbus-run-session -- bash -c '
        /usr/bin/python3 "$1" >"$2/reader.log" 2>&1 &
        for ((i = 0; i < 100; i++)); do grep -q listening "$2/reader.log" && break; sleep 0.1; done
        cd "$2" && echo "$$" >"$2/program.pid"
        export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
        shift 2
        exec "$@"' _ "$(dirname "$0")/reader.py" "$work" "${counted[@]}" >"$work/program.log" 2>&1 &
    pids+=("$!")
    poll 150 test -s "$work/program.pid"
    programPid=$(cat "$work/program.pid")
else
    (cd "$work" && exec "${counted[@]}") >"$work/program.log" 2>&1 &
    programPid=$!
fi
pids+=("$programPid")
poll 600 xdotool search --onlyvisible --pid "$programPid" --name "$name" >"$work/windows"
window=$(head -n1 "$work/windows")
xdotool windowactivate --sync "$window"
sleep 2
if [[ $text != empty ]]; then
    printf %s t.txt | xclip -quiet -selection clipboard >/dev/null 2>&1 &
    pids+=("$!")
    xdotool key ctrl+o
    poll 300 bash -c "xdotool search --onlyvisible --pid $programPid --name . | grep -qvx $window"
    sleep 3
    xdotool key ctrl+a ctrl+v
    sleep 3
    xdotool key Return
    sleep 8
    xdotool windowactivate --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [[ $text == 10mb ]]; then
        xdotool mousemove --window "$window" $((WIDTH - 8)) $((HEIGHT / 2 + 20)) click 2
        sleep 2
        xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 + 20)) click 1
    else
        xdotool key ctrl+End
    fi
    sleep 3
fi
# A key first, uncounted, as the probe's warm-up; then the counted ones, each let settle.
xdotool key x
sleep 2
callgrind_control -i on "$programPid" >/dev/null
for ((k = 0; k < keys; k++)); do
    xdotool key x
    sleep "$pause"
done
callgrind_control -i off "$programPid" >/dev/null
callgrind_control -d "$programPid" >/dev/null
sleep 1
kill "$programPid"
wait "$programPid" 2>/dev/null || true
profile=$(ls -S "$work"/callgrind.out* | head -n1)
total=$(awk "/^totals:/ { print \$2; exit }" "$profile")
echo "$text: $keys keys, $total instructions, $((total / keys)) a key"
[[ -z $out ]] || cp "$profile" "$out"
