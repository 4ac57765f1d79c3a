# Sourced after the e2e harness: starts the desktop entry $1 as a desktop does, through
# GLib's launcher and with none of the install's bin folders on PATH, and passes when the
# editor's window appears from the binary $2. Then closes it.
launch_entry() {
    local entry=$1 binary=$2
    PATH=/usr/bin:/bin gio launch "$entry" >"$WORK/launched.log" 2>&1 \
        || fail "gio launch $entry: $(cat "$WORK/launched.log")"
    wait_for 20 launched_window || fail "no window appeared from $entry: $(cat "$WORK/launched.log")"
    local window
    window=$(launched_window)
    APP_PID=$(xdotool getwindowpid "$window")
    local started
    started=$(readlink "/proc/$APP_PID/exe")
    [[ "$started" == "$binary" ]] || fail "$entry started $started, not $binary"
    focus "$window"
    keys alt+F4
    wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "the editor started from $entry did not end"
    APP_PID=
}

launched_window() {
    xdotool search --all --onlyvisible --name '^QUILLORA 1\.0$' 2>/dev/null | head -n1 | grep .
}
