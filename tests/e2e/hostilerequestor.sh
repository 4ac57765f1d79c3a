#!/usr/bin/env bash
# Another X client asks for the editor's primary selection (a Select All of 6 MB, sent
# piece by piece) to be put on the editor's own main window, and drives that transfer to
# its end. The window's event masks are as Qt set them afterwards, and the window still
# takes keys: setting them on Qt's connection would have replaced Qt's own; asked for TEXT,
# the pieces come typed STRING, as ICCCM has it; asked for sixteen targets in one MULTIPLE,
# it sends eight a piece at a time and refuses the rest, its peak memory raised by less
# than 64 MiB. Then it asks
# for the selection a thousand times and never reads: the editor serves a few of those
# transfers at once and refuses the rest, its memory stays within the text and a few
# pieces, and it still takes keys.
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

read -r before after got type < <(timeout 30 "$WORK/hostilerequestor" "$MAIN_WINDOW" PRIMARY) \
    || fail "the hostile requestor did not finish"
[[ "$got" == 6000000 && "$type" == UTF8_STRING ]] || fail "the transfer gave $got bytes of $type, not 6000000 of UTF8_STRING"
[[ "$before" == "$after" ]] || fail "the main window's event masks were $before, and $after after the transfer"
# TEXT is answered in the encoding the owner chose, named: STRING, never TEXT.
read -r _ _ got type < <(timeout 30 "$WORK/hostilerequestor" "$MAIN_WINDOW" PRIMARY TEXT) \
    || fail "the hostile requestor did not finish asking for TEXT"
[[ "$got" == 6000000 && "$type" == STRING ]] || fail "TEXT gave $got bytes of $type, not 6000000 of STRING"

resident_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$APP_PID/status"; }
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$APP_PID/status"; }

# MULTIPLE of sixteen UTF8_STRING targets: each pair a transfer of ours, a piece at a time,
# not a whole copy of the text each; as many as may run at once are answered, the rest
# refused in their pairs.
peak_before=$(peak_kib)
read -r answered refused got < <(timeout 60 "$WORK/hostilerequestor" --multiple 16 PRIMARY) \
    || fail "the MULTIPLE request did not finish"
((answered == 8 && refused == 8 && got == 8 * 6000000)) \
    || fail "MULTIPLE of 16: $answered answered, $refused refused, $got bytes"
peak_grown=$(($(peak_kib) - peak_before))
((peak_grown < 64 * 1024)) || fail "MULTIPLE of 16 raised the editor's peak by $peak_grown KiB"

resident_before=$(resident_kib)
"$WORK/hostilerequestor" --stall 1000 PRIMARY >"$WORK/stalled" &
stalled=$!
OWN_PIDS+=("$stalled")
wait_for 20 test -s "$WORK/stalled" || fail "the stalled requests were not answered"
read -r answered refused <"$WORK/stalled"
((answered + refused == 1000 && answered <= 8)) \
    || fail "of 1000 stalled requests, $answered were answered and $refused refused"
grown=$(($(resident_kib) - resident_before))
((grown < 64 * 1024)) || fail "1000 stalled requests took $grown KiB"
keys ctrl+End
type_text "Y"
wait "$stalled" || true

# Still answering keys: a letter at the end, saved.
keys ctrl+End
type_text "Z"
keys ctrl+s
wait_for 10 bash -c "[[ \$(tail -c 2 '$WORK/large.txt') == YZ ]]" || fail "the editor took no key after the transfers"
shot after-the-transfer
keys alt+F4
expect_exit
expect_quiet_log
echo "hostilerequestor: passed"
