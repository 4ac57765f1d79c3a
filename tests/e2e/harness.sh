# Sourced by every journey: a private X server with a window manager, the editor started
# in it, bounded waits, screenshots, and clean-up of everything started here.
set -euo pipefail

QUILLORA=$(realpath "${QUILLORA:?path of the quillora executable}")
: "${E2E_OUT:?folder for screenshots}"
rm -rf "$E2E_OUT" && mkdir -p "$E2E_OUT"
WORK=$(mktemp -d)
APP_LOG="$WORK/quillora.log"
APP_PID=
OWN_PIDS=()
STEP=0

cleanup() {
    local status=$?
    for pid in $APP_PID "${OWN_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        kill -CONT "$pid" 2>/dev/null || true # a stopped process ends only once resumed
    done
    wait 2>/dev/null || true
    rm -rf "$WORK"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -n "${DISPLAY:-}" ]] && shot "failure" || true
    [[ -s "$APP_LOG" ]] && { echo "--- quillora's output:" >&2; cat "$APP_LOG" >&2; }
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

start_x() {
    unset XDG_CURRENT_DESKTOP GTK_THEME GTK2_RC_FILES GTK_RC_FILES QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    local xvfb=$!
    exec 3>&-
    OWN_PIDS+=("$xvfb")
    wait_for 20 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb died"
    wait_for 10 xdpyinfo || fail "the X server on $DISPLAY does not answer"
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    OWN_PIDS+=("$!")
    wait_for 10 window_manager_running || fail "openbox did not start"
    export XDG_RUNTIME_DIR="$WORK/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# With APP_FILE_LIMIT set, the editor runs under "ulimit -f" of that many KiB, as a shell
# user might start it.
start_app() {
    (cd "$WORK" && { [[ -z "${APP_FILE_LIMIT:-}" ]] || ulimit -f "$APP_FILE_LIMIT"; } \
        && exec "$QUILLORA") >"$APP_LOG" 2>&1 &
    APP_PID=$!
    wait_for 20 visible_window "QUILLORA 1.0" || fail "the main window did not appear"
    MAIN_WINDOW=$(visible_window "QUILLORA 1.0")
    focus "$MAIN_WINDOW"
}

# The visible window of the editor whose title is exactly $1.
visible_window() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n1 | grep .
}

window_gone() {
    ! visible_window "$1"
}

is_active() {
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]
}

# Gives window $1 the focus, and waits until it has it and Qt has taken it in.
focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool windowfocus --sync "$1"
    wait_for 5 is_active "$1" || fail "window $1 did not become active"
    sleep 0.2
}

# Waits for a window titled $1 and gives it the focus.
expect_window() {
    wait_for "${2:-10}" visible_window "$1" || fail "no window titled '$1'"
    focus "$(visible_window "$1")"
}

keys() {
    xdotool key --delay 40 "$@"
}

type_text() {
    xdotool type --delay 20 "$1"
}

shot() {
    STEP=$((STEP + 1))
    import -window root "$E2E_OUT/$(printf '%02d' "$STEP")-$1.png"
}

# Waits for the editor to end and checks its exit code.
expect_exit() {
    wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "quillora did not end"
    local code=0
    wait "$APP_PID" || code=$?
    APP_PID=
    [[ $code -eq 0 ]] || fail "quillora ended with exit code $code"
}

# Qt's warnings are faults too.
expect_quiet_log() {
    if grep -v -e '^$' "$APP_LOG" >/dev/null; then
        fail "quillora printed: $(cat "$APP_LOG")"
    fi
}

clipboard() {
    xclip -o -selection clipboard 2>/dev/null
}

# Clicks tab $1 (from 0) of the main window. Tabs of "[untitled]" or a short name are
# about 80 pixels wide at the design's font; the strip is the bottom 21 pixels.
click_tab() {
    local height
    height=$(xwininfo -id "$MAIN_WINDOW" | awk '/Height:/ { print $2 }')
    xdotool mousemove --window "$MAIN_WINDOW" $((40 + 80 * $1)) $((height - 10)) click 1
    sleep 0.2
}

# Passes when, for $1 seconds, the editor shows no window but its main window.
no_new_window() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        local count
        count=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name . 2>/dev/null | wc -l)
        [[ $count -le 1 ]] || return 1
        sleep 0.1
    done
}

# Fails unless file $1 holds exactly the bytes printf makes of $2.
expect_bytes() {
    local expected="$WORK/expected"
    printf "$2" >"$expected"
    cmp -s "$1" "$expected" || fail "$1 holds $(od -c "$1" | head -5), expected $(od -c "$expected" | head -5)"
}

# Types a path into the file dialog titled $1 and confirms it.
answer_file_dialog() {
    expect_window "$1"
    shot "$(echo "$1" | tr ' ' '-' | tr 'A-Z' 'a-z')-dialog"
    keys ctrl+a
    type_text "$2"
    keys Return
    wait_for 10 window_gone "$1" || fail "the $1 dialog did not close"
    settle
}

# Waits until one of the editor's windows (the main window, or a box that follows) has
# the focus and Qt has taken it in.
settle() {
    wait_for 5 bash -c "xdotool getactivewindow getwindowpid 2>/dev/null | grep -qx $APP_PID" \
        || fail "no window of the editor took the focus"
    sleep 0.2
}

# Copies the whole text of the current page and prints it as the clipboard has it.
page_text() {
    keys ctrl+a ctrl+c
    sleep 0.2
    clipboard
}

window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

# Answers the message box titled $1 with the keys $2, and waits until that box has gone
# (another box of the same title may follow it).
answer_box() {
    expect_window "$1"
    local box
    box=$(visible_window "$1")
    shot "$(echo "$1" | tr 'A-Z ' 'a-z-')-box"
    keys $2
    wait_for 10 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" \
        || fail "the '$1' box did not close"
}
