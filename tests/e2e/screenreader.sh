#!/usr/bin/env bash
# A screen reader's questions over AT-SPI, on a session bus of its own: the text, the caret
# and the selection, and every boundary type at the start, the middle and the end, each
# answered within a bound (Qt's generic answer at the end of a text never came).
source "$(dirname "$0")/harness.sh"
start_x
# The bridge is on whatever the desktop's setting: there is no desktop here to turn it on.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app

text='Hello world. Second one! Next'
type_text "$text"
settle
reader="$(dirname "$0")/screenreader.py"
/usr/bin/python3 "$reader" "$APP_PID" "$text" || fail "the screen reader's questions"
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended"

# A tab switch and a load change the text readers see: each is told, and the tab on show
# says it is selected.
keys End # the reader's last check left everything selected
selected_tab_is() { [[ "$(/usr/bin/python3 "$reader" tabs "$APP_PID")" == "$1" ]]; }
told() { grep -q "^object:text-changed:$1 0 $2 $APP_PID\$" "$WORK/heard"; }
selected_tab_is 0 || fail "the first tab does not say it is selected"
timeout 60 /usr/bin/python3 "$reader" hear "$APP_PID" "$WORK/heard" &
hearing=$!
OWN_PIDS+=("$hearing")
wait_for 20 grep -q ready "$WORK/heard" || fail "the listener did not start"
length=$((${#text} + 1)) # the x the reader's checks typed is still there
keys alt+f n
click_tab 1
wait_for 5 told delete "$length" || fail "a tab switch to an empty page was not told: $(cat "$WORK/heard")"
wait_for 5 selected_tab_is 1 || fail "the second tab does not say it is selected"
: >"$WORK/heard"
click_tab 0
wait_for 5 told insert "$((length + 1))" || fail "a tab switch back was not told: $(cat "$WORK/heard")"
wait_for 5 selected_tab_is 0 || fail "the first tab does not say it is selected again"
printf 'loaded text\r\n' >"$WORK/loaded.txt"
click_tab 1
: >"$WORK/heard"
keys ctrl+o
answer_file_dialog "Open" "$WORK/loaded.txt"
wait_for 5 told insert 12 || fail "a load was not told: $(cat "$WORK/heard")"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
echo "screenreader: passed"
