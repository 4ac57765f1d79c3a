#!/usr/bin/env bash
# Typing latency as typing-latency tools measure it: the real program on an X server of its
# own (Xvfb, with a window manager), XTest key presses, and the time from each press to the
# first changed pixel of the window, KEYS keys a case. Beside it, the same probe against a
# stock QPlainTextEdit of the same Qt (latency_plainedit), and the floor: the least an X
# client can do for a key. Prints the median and the 95th percentile of each, the
# differences and ratios, and whether the targets are met.
#   bench/latency/latency.sh BUILD_DIR [KEYS [PROGRAM]]
# PROGRAM, another build of the program, compares it with the same probe.
# LATENCY_CASES picks cases by name (default all): empty 10mb 1gib line1mb line100mb idle
# reader loaded rest stall incr targets (rest: the editor's share of a core at rest after
# typing, while its folder is written to; stall, incr and targets: other programs attacking
# it through the X11 selections, see attack()). LATENCY_PLAIN=0 leaves QPlainTextEdit out.
set -euo pipefail
build=$(cd "$1" && pwd)
keys=${2:-30}
program=${3:-"$build/app/quillora"}
probe="$build/bench/latency_probe"
floor="$build/bench/latency_floor"
plainedit="$build/bench/latency_plainedit"
qtfloor="$build/bench/latency_qtfloor"
here=$(cd "$(dirname "$0")" && pwd)
cases=${LATENCY_CASES:-"empty 10mb 1gib line1mb line100mb idle reader loaded rest stall incr targets"}
withPlain=${LATENCY_PLAIN:-1}
# QPlainTextEdit takes minutes and gigabytes for the largest texts: it gets this long to
# show one, and this much address space, before it counts as too slow or as refusing it.
plainLoadSeconds=15
plainMemoryBytes=$((6 * 1024 * 1024 * 1024))
idleKeys=5
idleMs=1000
started=$(date +%s)

work=$(mktemp -d)
pids=()
busy=()
cleanup() {
    for pid in "${busy[@]}" "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source "$here/common.sh"
start_x

wanted() {
    [[ " $cases " == *" $1 "* ]]
}

# Log-like lines of 40 to 120 bytes up to 10 MB; the larger texts are made when their case
# comes, and removed after it.
make_ten_megabytes "$work/ten.txt"

# Makes the text of a case in the texts' folder.
make_text() {
    case $1 in
    gib.txt) # the 10 MB lines again and again, a mebibyte short of the editor's capacity
        for ((i = 0; i < 108; i++)); do cat "$work/ten.txt"; done >"$work/gib.txt"
        truncate -s $((1023 * 1048576)) "$work/gib.txt" ;;
    line.txt) head -c 1048576 /dev/zero | tr '\0' 'w' >"$work/line.txt" ;;
    hundred.txt) head -c 104857600 /dev/zero | tr '\0' 'w' >"$work/hundred.txt" ;;
    esac
}

median_p95() {
    sort -n "$work/latencies" | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        p = int(0.95 * NR + 0.999); if (p < 1) p = 1;
        printf "%.2f %.2f\n", m, v[p] }'
}

# The results, by "case/who" (who: quillora, plain, floor): "median p95", or why none.
declare -A result

# Times keys into window $3 and keeps them as case $1 of $2; $4 and $5, the count of keys
# and the pause before each, when not the usual.
measure() {
    local name=$1 who=$2 count=${4:-$keys} median p95
    "$probe" "$3" x "$count" ${5:+"$5"} >"$work/latencies" 2>"$work/probe.log" || true
    if [[ $(wc -l <"$work/latencies") -lt $count ]]; then
        result[$name/$who]="failed: $(tail -n1 "$work/probe.log" 2>/dev/null)"
        return 0
    fi
    read -r median p95 < <(median_p95)
    result[$name/$who]="$median $p95"
}

# Every core busy at normal priority while the command after it runs.
loaded() {
    local i
    for ((i = 0; i < $(nproc); i++)); do
        bash -c 'while :; do :; done' &
        busy+=("$!")
    done
    sleep 0.3
    "$@"
    kill "${busy[@]}" 2>/dev/null || true
    wait "${busy[@]}" 2>/dev/null || true
    busy=()
}

# Starts a program (the rest of the line) from the texts' folder, with a screen reader on
# its own session bus when $1 is "reader" ("plain" otherwise); sets $programPid.
launch() {
    local mode=$1
    shift
    rm -f "$work/program.pid" "$work/reader.log"
    launcherPid=""
    if [[ $mode == reader ]]; then
        # A private session bus: the accessibility bus and its registry are started on it
        # when the reader asks for them, and the program's bridge is on by the variables.
        dbus-run-session -- bash -c '
            /usr/bin/python3 "$1" >"$2/reader.log" 2>&1 &
            echo "$!" >"$2/reader.pid"
            for ((i = 0; i < 100; i++)); do grep -q listening "$2/reader.log" && break; sleep 0.1; done
            cd "$2" && echo "$$" >"$2/program.pid"
            export QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
            shift 2
            exec "$@"' _ "$here/reader.py" "$work" "$@" >"$work/program.log" 2>&1 &
        launcherPid=$!
        pids+=("$launcherPid")
        poll 150 test -s "$work/program.pid" || { cat "$work/program.log" >&2; exit 1; }
        programPid=$(cat "$work/program.pid")
        grep -q listening "$work/reader.log" || { echo "the screen reader did not start:" >&2; cat "$work/reader.log" >&2; }
    else
        (cd "$work" && exec "$@") >"$work/program.log" 2>&1 &
        programPid=$!
    fi
    pids+=("$programPid")
}

stop_program() {
    kill -9 "$programPid" 2>/dev/null || true
    if [[ -s "$work/reader.pid" ]]; then
        kill "$(cat "$work/reader.pid")" 2>/dev/null || true
        rm -f "$work/reader.pid"
    fi
    wait "$programPid" $launcherPid 2>/dev/null || true
}

# Waits for the window of $programPid named $1 and gives it the keyboard; sets $window.
take_window() {
    window=""
    poll 150 xdotool search --onlyvisible --pid "$programPid" --name "$1" >"$work/windows" ||
        { cat "$work/program.log" >&2; echo "the program showed no window" >&2; exit 1; }
    window=$(head -n1 "$work/windows")
    # Again when it fails: the window manager may still name a window just gone as the
    # active one, and asking about it is an X error.
    poll 30 xdotool windowactivate --sync "$window" >/dev/null || true
    sleep 0.5
}

# Whether the program shows a window besides its main one (a dialog).
dialog_shown() {
    xdotool search --onlyvisible --pid "$programPid" --name . | grep -qvx "$window"
}

dialog_closed() {
    ! dialog_shown
}

has_focus() {
    [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]
}

# Opens a file of the texts' folder through File > Open, as the user would. The name is
# pasted: typed, a key now and then is lost while the name's completion list comes and goes,
# and the dialog takes any name.
open_file() {
    printf %s "$1" | xclip -quiet -selection clipboard >/dev/null 2>&1 &
    local clip=$!
    pids+=("$clip")
    xdotool key ctrl+o
    poll 100 dialog_shown || { openFailed="no Open dialog"; return 1; }
    # Keys typed before the dialog holds the focus would edit the page, and File > Open of
    # a modified page asks to save it first.
    local dialog
    dialog=$(xdotool search --onlyvisible --pid "$programPid" --name . | grep -vx "$window" | head -n1)
    xdotool windowactivate --sync "$dialog" >/dev/null 2>&1 || true
    poll 50 has_focus "$dialog" || { openFailed="the Open dialog took no focus"; return 1; }
    sleep 0.3
    # Pasted again when the dialog stays: the clipboard's owner may not have been ready.
    local attempt
    for ((attempt = 0; attempt < 3; attempt++)); do
        xdotool key ctrl+a ctrl+v
        sleep 0.5
        xdotool key Return
        poll 100 dialog_closed && break
    done
    kill "$clip" 2>/dev/null || true
    if ! dialog_closed; then
        openFailed="the Open dialog did not close: $(xdotool search --onlyvisible --pid "$programPid" --name . getwindowname %@ 2>/dev/null | tr "\n" "/")"
        return 1
    fi
    xdotool windowactivate --sync "$window" >/dev/null
    sleep 1
}

# The editor with the text $2 (none: an empty page), the caret put as $3 says (lines: in
# the middle of the text; line: in the middle of its one line; end: at the end); answers
# false, with $openFailed saying why, when the text did not open.
start_quillora() {
    launch "$1" "$program"
    take_window QUILLORA
    [[ -n $2 ]] || return 0
    open_file "$2" || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The caret is put where the keys typed stay in view: a key that scrolls measures the
    # scroll, not the key.
    case $3 in
    lines)
        # The vertical bar's middle, clicked with the middle button, puts the view there;
        # a click in the view and Home put the caret at the start of a line in the middle.
        xdotool mousemove --window "$window" $((WIDTH - 8)) $((HEIGHT / 2 + 20)) click 2
        sleep 0.3
        xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2 + 20)) click 1
        xdotool key Home ;;
    line)
        # The same with the horizontal bar, above the tab strip; the click near the view's
        # left edge.
        xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT - 21 - 7)) click 2
        sleep 0.3
        xdotool mousemove --window "$window" 40 40 click 1 ;;
    end)
        xdotool key ctrl+End ;;
    esac
    sleep 0.5
}

# QPlainTextEdit with the text $2, the caret as $3 says; answers false, with $plainFailed
# saying why, when it cannot load the text in time or in its memory.
start_plain() {
    local where=middle
    [[ $3 == end ]] && where=end
    local text=()
    [[ -z $2 ]] || text=("$work/$2" "$where")
    launch "$1" prlimit --as=$plainMemoryBytes -- "$plainedit" "${text[@]}"
    local tenths
    for ((tenths = 0; tenths < plainLoadSeconds * 10; tenths++)); do
        grep -q ready "$work/program.log" 2>/dev/null && break
        if ! kill -0 "$programPid" 2>/dev/null; then
            plainFailed="refused (out of memory at 6 GiB)"
            grep -q -i "memory\|bad_alloc" "$work/program.log" || plainFailed="refused (ended while loading)"
            return 1
        fi
        sleep 0.1
    done
    if ! grep -q ready "$work/program.log" 2>/dev/null; then
        plainFailed="too slow (not shown within ${plainLoadSeconds} s)"
        return 1
    fi
    take_window QPlainTextEdit
}

# The share of a core the program uses at rest after 20 keys, for 10 s while another
# program writes a file in the folder it last opened from, a line every 10 ms.
rest() {
    "$probe" "$window" x 20 >/dev/null 2>&1 || true
    sleep 1
    bash -c 'while :; do date >>"$1/written.log"; sleep 0.01; done' _ "$work" &
    local writer=$!
    pids+=("$writer")
    # Nanoseconds on a CPU, of every thread: the clock ticks of /proc/PID/stat are too
    # coarse for a tenth of a percent.
    local before after
    before=$(cat /proc/"$programPid"/task/*/schedstat | awk '{ s += $1 } END { print s }')
    sleep 10
    after=$(cat /proc/"$programPid"/task/*/schedstat | awk '{ s += $1 } END { print s }')
    kill "$writer" 2>/dev/null || true
    wait "$writer" 2>/dev/null || true
    rm -f "$work/written.log"
    result[$1/quillora]=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.3f", (b - a) / 1e9 / 10 * 100 }')
}

# The editor's resident size and its peak since reset_peak, in KiB.
resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$programPid/status"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$programPid/status"; }
reset_peak() { echo 5 >"/proc/$programPid/clear_refs"; }

# Other programs attacking the editor (the 10 MB text open) through the X11 selections, case
# $1: keys typed meanwhile, and how far its peak memory rose over what it held before.
#   stall    1000 requestors ask for the clipboard (the whole text) and never read
#   incr     a paste whose owner sends 2 GiB in pieces typed INCR, announced as one byte;
#            the key that is timed gives the paste up, so each of 10 rounds starts a paste,
#            lets it run 100 ms and times one key; the text a paste took in by then is the
#            editor's to hold, and counts beside the 64 MiB
#   targets  a paste whose owner lists 400 MiB of formats, the one text format last; the
#            same rounds (the X server itself takes seconds to store each such list, every
#            client's keys waiting meanwhile)
attack() {
    local name=$1 owner="" i
    if ! start_quillora plain ten.txt lines; then
        result[$name/quillora]="failed: $openFailed"
        stop_program
        return 0
    fi
    case $name in
    stall)
        xdotool key ctrl+a ctrl+c Left
        sleep 0.5
        ;;
    incr | targets)
        "$hostile" "--own-$name" "$([[ $name == incr ]] && echo 2048 || echo $((100 * 1048576)))" \
            >"$work/owner.log" 2>&1 &
        owner=$!
        pids+=("$owner")
        poll 100 grep -q asked "$work/owner.log" || true
        sleep 0.5
        ;;
    esac
    local before
    before=$(resident_kib)
    reset_peak
    case $name in
    stall)
        "$hostile" --stall 1000 CLIPBOARD >"$work/stalled" 2>&1 &
        owner=$!
        pids+=("$owner")
        sleep 0.3
        measure "$name" quillora "$window"
        ;;
    incr | targets)
        : >"$work/rounds"
        for ((i = 0; i < 10; i++)); do
            xdotool key ctrl+v
            sleep 0.1
            "$probe" "$window" x 1 >>"$work/rounds" 2>"$work/probe.log" || true
        done
        if [[ $(wc -l <"$work/rounds") -lt 10 ]]; then
            result[$name/quillora]="failed: $(tail -n1 "$work/probe.log" 2>/dev/null)"
        else
            cp "$work/rounds" "$work/latencies"
            result[$name/quillora]=$(median_p95)
        fi
        ;;
    esac
    result[$name/grown]=$((($(peak_kib) - before) / 1024))
    if [[ $name == incr ]]; then
        # The most one round's paste took in, told by the owner when the next paste asks.
        xdotool key ctrl+v
        sleep 0.5
        result[incr/taken]=$(awk '/^sent/ && $2 > m { m = $2 } END { print m + 0 }' "$work/owner.log")
    fi
    kill "$owner" 2>/dev/null || true
    wait "$owner" 2>/dev/null || true
    stop_program
}

# One text's cases for both programs: $1 the text (empty for none), $2 where the caret
# goes, $3 the cases to run on it as name:mode:how (how: keys, idle or loaded).
run_text() {
    local text=$1 where=$2 who entry name mode how
    shift 2
    for who in quillora plain; do
        [[ $who == plain && $withPlain == 0 ]] && continue
        for entry in "$@"; do
            IFS=: read -r name mode how <<<"$entry"
            wanted "$name" || continue
            [[ $how == rest && $who == plain ]] && continue
            if [[ $who == quillora ]]; then
                # Once more from the start when the text did not open: now and then a key
                # of the dialog's reaches the page first (the page then asks to be saved).
                if ! start_quillora "$mode" "$text" "$where"; then
                    stop_program
                    if ! start_quillora "$mode" "$text" "$where"; then
                        result[$name/quillora]="failed twice: $openFailed"
                        stop_program
                        continue
                    fi
                fi
            elif ! start_plain "$mode" "$text" "$where"; then
                result[$name/plain]=$plainFailed
                stop_program
                continue
            fi
            case $how in
            rest) rest "$name" ;;
            keys) measure "$name" "$who" "$window" ;;
            idle) measure "$name" "$who" "$window" "$idleKeys" "$idleMs" ;;
            loaded) loaded measure "$name" "$who" "$window" ;;
            esac
            stop_program
        done
    done
}

"$floor" >"$work/floor.id" &
floorPid=$!
pids+=("$floorPid")
poll 100 test -s "$work/floor.id"
floorWindow=$(head -n1 "$work/floor.id")
xdotool windowactivate --sync "$floorWindow"
sleep 0.3
measure floor floor "$floorWindow"
wanted idle && measure idle floor "$floorWindow" "$idleKeys" "$idleMs"
wanted loaded && loaded measure loaded floor "$floorWindow"
# Gone before the programs come: xdotool counts a window without a process id as anyone's.
kill "$floorPid"
wait "$floorPid" 2>/dev/null || true

# Qt's own floor, alone and with a screen reader on: the least any Qt Widgets window takes
# for a key, measured as case $2.
measure_qtfloor() {
    launch "$1" "$qtfloor"
    if poll 100 grep -q ready "$work/program.log"; then
        take_window "Qt floor"
        measure "$2" qt "$window"
    else
        result[$2/qt]="failed: not shown"
    fi
    stop_program
}
measure_qtfloor plain floor
wanted reader && measure_qtfloor reader reader
wanted loaded && loaded measure_qtfloor plain loaded

run_text "" "" empty:plain:keys
run_text ten.txt lines 10mb:plain:keys idle:plain:idle reader:reader:keys loaded:plain:loaded
if wanted 1gib; then
    make_text gib.txt
    run_text gib.txt lines 1gib:plain:keys
    rm -f "$work/gib.txt"
fi
if wanted line1mb || wanted rest; then
    make_text line.txt
    run_text line.txt end line1mb:plain:keys rest:plain:rest
fi
if wanted line100mb; then
    make_text hundred.txt
    run_text hundred.txt line line100mb:plain:keys
    rm -f "$work/hundred.txt"
fi
hostile="$work/hostilerequestor"
cc -std=c11 -D_GNU_SOURCE -O2 "$here/../../tests/e2e/hostilerequestor.c" \
    $(pkg-config --cflags --libs xcb) -o "$hostile"
for name in stall incr targets; do
    wanted "$name" && attack "$name"
done

# The table: each case's median and p95 for both programs, the editor's distance from the
# floor and its ratio to QPlainTextEdit, and the targets: at most 0.8 ms (median) and
# 1.5 ms (p95) above the floor, and below QPlainTextEdit in both.
declare -A label=(
    [empty]="empty page" [10mb]="middle of 10 MB" [1gib]="middle of 1 GiB"
    [line1mb]="end of a 1 MB line" [line100mb]="middle of a 100 MB line"
    [idle]="after 1 s idle (10 MB)" [reader]="screen reader on (10 MB)"
    [loaded]="every core busy (10 MB)")
floorOf() {
    case $1 in idle | loaded) echo "$1" ;; *) echo floor ;; esac
}
pair() {
    local value=${result[$1]:-}
    if [[ -z $value ]]; then
        echo "-"
    elif [[ $value =~ ^[0-9.]+\ [0-9.]+$ ]]; then
        echo "${value% *} / ${value#* }"
    else
        echo "${value%% (*}*" # why, below the table
    fi
}
notes=()
printf '\nlatency, median / p95 in ms (%s keys a case, %s after %s ms idle)\n' "$keys" "$idleKeys" "$idleMs"
printf '%-26s %-15s %-15s %-13s %-15s %-13s %s\n' case Quillora QPlainTextEdit floor \
    "Quillora-floor" "Q/QPlainText" targets
met=0
missed=0
for name in empty 10mb 1gib line1mb line100mb idle reader loaded; do
    wanted "$name" || continue
    f=$(floorOf "$name")
    q=${result[$name/quillora]:-}
    p=${result[$name/plain]:-}
    fl=${result[$f/floor]:-}
    over="-"
    ratio="-"
    verdict="NOT met (no measurement)"
    if [[ $q =~ ^[0-9.]+\ [0-9.]+$ && $fl =~ ^[0-9.]+\ [0-9.]+$ ]]; then
        read -r qm qp <<<"$q"
        read -r fm fp <<<"$fl"
        over=$(awk -v a="$qm" -v b="$fm" -v c="$qp" -v d="$fp" 'BEGIN { printf "%+.2f / %+.2f", a - b, c - d }')
        why=()
        awk -v a="$qm" -v b="$fm" 'BEGIN { exit !(a - b <= 0.8 + 1e-9) }' || why+=("median over floor+0.8")
        awk -v a="$qp" -v b="$fp" 'BEGIN { exit !(a - b <= 1.5 + 1e-9) }' || why+=("p95 over floor+1.5")
        if [[ $p =~ ^[0-9.]+\ [0-9.]+$ ]]; then
            read -r pm pp <<<"$p"
            ratio=$(awk -v a="$qm" -v b="$pm" -v c="$qp" -v d="$pp" 'BEGIN { printf "%.2f / %.2f", a / b, c / d }')
            awk -v a="$qm" -v b="$pm" 'BEGIN { exit !(a < b) }' || why+=("median not below QPlainTextEdit")
            awk -v a="$qp" -v b="$pp" 'BEGIN { exit !(a < b) }' || why+=("p95 not below QPlainTextEdit")
        elif [[ $withPlain == 0 || -z $p || $p == failed* ]]; then
            why+=("QPlainTextEdit not measured")
        fi
        if ((${#why[@]} == 0)); then
            verdict=met
        else
            verdict="NOT met ($(IFS=,; echo "${why[*]}" | sed 's/,/, /g'))"
        fi
    fi
    [[ $verdict == met ]] && met=$((met + 1)) || missed=$((missed + 1))
    for who in quillora plain; do
        value=${result[$name/$who]:-}
        if [[ -n $value && ! $value =~ ^[0-9.]+\ [0-9.]+$ ]]; then
            notes+=("* ${label[$name]}, $([[ $who == plain ]] && echo QPlainTextEdit || echo Quillora): $value")
        fi
    done
    printf '%-26s %-15s %-15s %-13s %-15s %-13s %s\n' "${label[$name]}" "$(pair "$name/quillora")" \
        "$(pair "$name/plain")" "$(pair "$f/floor")" "$over" "$ratio" "$verdict"
done
((${#notes[@]} == 0)) || printf '%s\n' "${notes[@]}"
printf '%-26s %s\n' "Qt's floor" "$(pair floor/qt) (a Qt window that paints a square for a key)"
wanted reader && printf '%-26s %s\n' "Qt's floor, reader on" "$(pair reader/qt)"
wanted loaded && printf '%-26s %s\n' "Qt's floor, cores busy" "$(pair loaded/qt)"
if wanted rest; then
    share=${result[rest/quillora]:-}
    verdict="NOT met (no measurement)"
    if [[ $share =~ ^[0-9.]+$ ]]; then
        if awk -v a="$share" 'BEGIN { exit !(a < 0.2) }'; then
            verdict=met
            met=$((met + 1))
        else
            verdict="NOT met"
            missed=$((missed + 1))
        fi
    else
        missed=$((missed + 1))
    fi
    printf '%-26s %-15s %s\n' "at rest after 20 keys" "${share:-?} % of a core" \
        "(1 MB line, its folder written to every 10 ms; target < 0.2 %): $verdict"
fi
declare -A attackLabel=(
    [stall]="1000 requestors stall" [incr]="2 GiB INCR paste comes"
    [targets]="400 MiB TARGETS come")
header=0
for name in stall incr targets; do
    wanted "$name" || continue
    if ((header == 0)); then
        printf '\nunder attack (10 MB open), median / p95 in ms, peak memory over the resident before\n'
        header=1
    fi
    q=${result[$name/quillora]:-}
    grown=${result[$name/grown]:-?}
    verdict="NOT met (no measurement)"
    if [[ $q =~ ^[0-9.]+\ [0-9.]+$ ]]; then
        why=()
        awk -v p="${q#* }" 'BEGIN { exit !(p < 20) }' || why+=("p95 not below 20 ms")
        taken=${result[$name/taken]:-0}
        [[ $grown =~ ^-?[0-9]+$ ]] && ((grown < taken + 64)) || why+=("peak not within 64 MiB")
        if ((${#why[@]} == 0)); then
            verdict=met
        else
            verdict="NOT met ($(IFS=,; echo "${why[*]}" | sed 's/,/, /g'))"
        fi
    fi
    [[ $verdict == met ]] && met=$((met + 1)) || missed=$((missed + 1))
    extra=""
    [[ $name == incr ]] && extra=" (text taken in: ${result[incr/taken]:-?} MiB)"
    printf '%-26s %-15s %-22s %s\n' "${attackLabel[$name]}" "$(pair "$name/quillora")" \
        "peak +$grown MiB$extra" "(key p95 < 20 ms, peak < +64 MiB): $verdict"
done
printf 'latency targets: %d met, %d NOT met (%d s)\n' "$met" "$missed" $(($(date +%s) - started))
