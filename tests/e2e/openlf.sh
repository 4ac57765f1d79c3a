#!/usr/bin/env bash
# An LF-only file opened, edited and saved is written with CR LF breaks.
source "$(dirname "$0")/harness.sh"
start_x
printf 'alpha\nbeta\n' >"$WORK/unix.txt"
start_app

keys ctrl+o
answer_file_dialog "Open" "$WORK/unix.txt"
type_text "edited "
keys ctrl+s
wait_for 5 grep -q edited "$WORK/unix.txt" || fail "Ctrl+S did not write the file"
expect_bytes "$WORK/unix.txt" 'edited alpha\r\nbeta\r\n'
[[ "$(xdotool getwindowname "$MAIN_WINDOW")" == "QUILLORA 1.0" ]] || fail "the caption changed"
shot opened-and-saved

keys alt+F4
expect_exit
expect_quiet_log
echo "openlf: passed"
