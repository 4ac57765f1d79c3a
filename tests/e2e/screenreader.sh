#!/usr/bin/env bash
# A screen reader's questions over AT-SPI, on a session bus of its own: the text, the caret
# and the selection, and every boundary type at the start, the middle and the end, each
# answered within a bound (Qt's generic answer at the end of a text never came).
if [[ -z "${QUILLORA_SESSION_BUS:-}" ]]; then
    export QUILLORA_SESSION_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
start_x
# The bridge is on whatever the desktop's setting: there is no desktop here to turn it on.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app

text='Hello world. Second one! Next'
type_text "$text"
settle
/usr/bin/python3 "$(dirname "$0")/screenreader.py" "$APP_PID" "$text" || fail "the screen reader's questions"
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
echo "screenreader: passed"
