#!/usr/bin/env bash
# Under a file-size limit, saving a larger page fails like a full disk: the editor lives,
# nothing is left beside the target, and the page stays modified.
source "$(dirname "$0")/harness.sh"
start_x
mkdir "$WORK/in" "$WORK/out"
head -c 40000 /dev/zero | tr '\0' 'x' >"$WORK/in/big.txt"
APP_FILE_LIMIT=16 start_app
# A closed pipe is a failed write too.
ignored=$(awk '/^SigIgn:/ { print $2 }' "/proc/$APP_PID/status")
(((0x$ignored >> (13 - 1)) & 1)) || fail "SIGPIPE is not ignored (SigIgn $ignored)"

keys ctrl+o
answer_file_dialog "Open" "$WORK/in/big.txt"
type_text "y"
keys alt+f a
answer_file_dialog "Save As" "$WORK/out/copy.txt"
expect_window "Error"
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended while saving"
shot error-writing-file
keys Return
wait_for 10 window_gone "Error" || fail "the error box did not close"
[[ -z "$(ls -A "$WORK/out")" ]] || fail "left behind: $(ls -A "$WORK/out")"
focus "$MAIN_WINDOW"

keys alt+F4
answer_box "Warning" alt+n # the page is still modified
expect_exit
expect_quiet_log
echo "filelimit: passed"
