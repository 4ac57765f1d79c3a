#!/usr/bin/env bash
# Another X client asks for the editor's primary selection (a Select All of 6 MB, sent
# piece by piece) to be put on the editor's own main window, and drives that transfer to
# its end. The window's event masks are as Qt set them afterwards, and the window still
# takes keys: setting them on Qt's connection would have replaced Qt's own.
source "$(dirname "$0")/harness.sh"
cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror "$(dirname "$0")/hostilerequestor.c" \
    $(pkg-config --cflags --libs xcb) -o "$WORK/hostilerequestor" || fail "the hostile requestor did not build"
start_x
# 60,000 lines of 99 letters and LF: 6,000,000 bytes, more than one X request holds as UTF-8.
awk 'BEGIN { line = sprintf("%99s", ""); gsub(/ /, "a", line); for (i = 0; i < 60000; i++) print line }' \
    >"$WORK/large.txt"
start_app
keys ctrl+o
answer_file_dialog "Open" "$WORK/large.txt"
keys ctrl+a
primary_is_the_editors() {
    timeout 2 xclip -o -selection primary -t TARGETS 2>/dev/null | grep -qx 'application/x-quillora-bytes'
}
wait_for 10 primary_is_the_editors || fail "the editor did not take the primary selection"

read -r before after got < <(timeout 30 "$WORK/hostilerequestor" "$MAIN_WINDOW" PRIMARY) \
    || fail "the hostile requestor did not finish"
[[ "$got" == 6000000 ]] || fail "the transfer gave $got bytes, not 6000000"
[[ "$before" == "$after" ]] || fail "the main window's event masks were $before, and $after after the transfer"

# Still answering keys: a letter at the end, saved.
keys ctrl+End
type_text "Z"
keys ctrl+s
wait_for 10 bash -c "[[ \$(tail -c 1 '$WORK/large.txt') == Z ]]" || fail "the editor took no key after the transfer"
shot after-the-transfer
keys alt+F4
expect_exit
expect_quiet_log
echo "hostilerequestor: passed"
