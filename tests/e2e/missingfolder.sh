#!/usr/bin/env bash
# A page whose folder was removed: Save asks whether to write the file again, then reports
# that it cannot; the text stays, Save As rescues it.
source "$(dirname "$0")/harness.sh"
start_x
mkdir "$WORK/doomed"
start_app

type_text "precious"
keys alt+f a
answer_file_dialog "Save As" "$WORK/doomed/page.txt"
expect_bytes "$WORK/doomed/page.txt" 'precious'
rm -rf "$WORK/doomed"

type_text " words"
keys ctrl+s
# The file went with its folder: asked first whether to write it again, then told it cannot.
answer_box "Warning" alt+y
expect_window "quillora"
shot cannot-create
keys Return
wait_for 10 window_gone "quillora" || fail "the error box did not close"
focus "$MAIN_WINDOW"

keys alt+f a
answer_file_dialog "Save As" "$WORK/rescued.txt"
expect_bytes "$WORK/rescued.txt" 'precious words'
keys alt+F4
no_new_window 1 || fail "the rescued page was still marked modified"
expect_exit
expect_quiet_log
echo "missingfolder: passed"
