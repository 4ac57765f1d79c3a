#!/usr/bin/env bash
# Typing, Save As through the keyboard, and Save that does nothing on an untitled page.
source "$(dirname "$0")/harness.sh"
start_x
start_app

type_text "first line"
keys Return
type_text "second line"
keys ctrl+s
no_new_window 1 || fail "Ctrl+S on an untitled page showed a dialog"

keys alt+f a
answer_file_dialog "Save As" "$WORK/typed notes.txt"
expect_bytes "$WORK/typed notes.txt" 'first line\r\nsecond line'
shot saved-tab-shows-typed-notes

keys alt+F4
no_new_window 1 || fail "closing after a save asked a question"
expect_exit
expect_quiet_log
echo "saveas: passed"
