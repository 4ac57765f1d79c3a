#!/usr/bin/env bash
# Text dragged in from another program and dropped: a short text with a letter beyond ASCII
# lands whole; 16 MiB in one property lands whole, and the memory that carried it is given
# back. A source that never answers the request for its data holds the window a moment at
# most: the drop is given up within a second, the page as it was, and keys are taken at
# once (Qt's own drop waited ten seconds).
source "$(dirname "$0")/harness.sh"
cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror "$(dirname "$0")/dragsource.c" \
    $(pkg-config --cflags --libs xcb) -o "$WORK/dragsource" || fail "the drag source did not build"
start_x
start_app

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }

# Drops file $1 (or, with --silent, nothing) onto the main window: sets ACCEPTED and MS.
drop() {
    read -r ACCEPTED MS < <(timeout 60 "$WORK/dragsource" "$MAIN_WINDOW" "$1") \
        || fail "the drag source did not see the drop of $1 finished"
}

printf 'dropped café' >"$WORK/small.txt"
drop "$WORK/small.txt"
((ACCEPTED == 1)) || fail "the drop of a short text was not taken"
expect_page 'dropped café' "a short text dropped"

drop --silent
((ACCEPTED == 0 && MS < 1000)) || fail "a drop whose source never answers ended after $MS ms (taken: $ACCEPTED)"
echo "a drop whose source never answers: given up after $MS ms"
keys ctrl+End
type_text "Z"
expect_page 'dropped caféZ' "the page after a drop whose source never answers"

# 163,840 lines of 101 letters and LF: 16 MiB, read from the property a piece at a time.
awk 'BEGIN { line = sprintf("%101s", ""); gsub(/ /, "b", line); for (i = 0; i < 163840; i++) print line }' \
    >"$WORK/large.txt"
keys ctrl+a Delete
resident_before=$(resident_kib)
drop "$WORK/large.txt"
((ACCEPTED == 1)) || fail "the drop of 16 MiB was not taken"
keys ctrl+a ctrl+c
wait_for 10 bash -c "[[ \$(timeout 5 xclip -o -selection clipboard | md5sum) == \$(md5sum <'$WORK/large.txt') ]]" \
    || fail "the page after dropping 16 MiB is not the text dropped"
# The sanitizers' allocator keeps freed memory in quarantine: measured only without them.
if [[ -z "${ASAN_OPTIONS:-}" ]]; then
    grown=$(($(resident_kib) - resident_before))
    echo "a drop of 16 MiB: the editor's resident size grew by $grown KiB"
    ((grown < 48 * 1024)) || fail "a drop of 16 MiB left the editor $grown KiB larger"
fi
shot after-the-drops
keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "dropfromoutside: passed"
