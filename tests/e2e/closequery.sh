#!/usr/bin/env bash
# Closing with three modified pages: Cancel, then Yes through the save dialog, then No;
# a second close asks only about what is still modified.
source "$(dirname "$0")/harness.sh"
start_x
printf 'first\r\n' >"$WORK/first.txt"
printf 'third\r\n' >"$WORK/third.txt"
start_app

keys ctrl+o
answer_file_dialog "Open" "$WORK/first.txt"
type_text "1"
keys alt+f n alt+f n
click_tab 1
type_text "second page"
click_tab 2
keys ctrl+o
answer_file_dialog "Open" "$WORK/third.txt"
type_text "3"

keys alt+F4
answer_box "Warning" Escape   # First.txt: Cancel
answer_box "Warning" alt+y    # [untitled]: Yes
answer_file_dialog "Save As" "$WORK/second.txt"
answer_box "Warning" alt+n    # Third.txt: No
no_new_window 1 || fail "another question followed"
window_viewable "$MAIN_WINDOW" || fail "the window closed although a question was cancelled"
expect_bytes "$WORK/second.txt" 'second page\r\n'
expect_bytes "$WORK/first.txt" 'first\r\n'
expect_bytes "$WORK/third.txt" 'third\r\n'
shot still-open

keys alt+F4
answer_box "Warning" alt+y    # First.txt only
expect_exit
expect_bytes "$WORK/first.txt" '1first\r\n'
expect_quiet_log
echo "closequery: passed"
