#!/usr/bin/env bash
# Paste is offered exactly when another program's clipboard has a format that a paste
# takes: the same text offered as UTF8_STRING is pasted from Edit > Paste; offered only as
# COMPOUND_TEXT, which a paste does not read, Edit > Paste is disabled (its mnemonic leaves
# the menu open), never enabled to paste nothing.
source "$(dirname "$0")/harness.sh"
cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror "$(dirname "$0")/hostilerequestor.c" \
    $(pkg-config --cflags --libs xcb) -o "$WORK/owner" || fail "the owner did not build"
start_x
start_app

# Offers the text as format $1, and waits until the editor has asked for its formats.
offer() {
    [[ -z "${OWNER:-}" ]] || kill "$OWNER"
    "$WORK/owner" --own "$1" "offered" >"$WORK/asked.$1" &
    OWNER=$!
    OWN_PIDS+=("$OWNER")
    wait_for 10 grep -q asked "$WORK/asked.$1" || fail "the editor did not ask for the formats of a $1 owner"
    sleep 0.2 # for its answer to be taken in
}

offer UTF8_STRING
keys alt+e p
wait_for 5 menu_gone || fail "Edit > Paste was not enabled for a UTF8_STRING owner"
expect_page 'offered' "Edit > Paste from a UTF8_STRING owner"

offer COMPOUND_TEXT
keys alt+e
wait_for 5 menu_window || fail "the Edit menu did not open"
keys p
sleep 0.5
menu_window >/dev/null || fail "Edit > Paste was enabled for an owner that offers only COMPOUND_TEXT"
shot paste-disabled
keys Escape
wait_for 5 menu_gone || fail "Escape did not close the Edit menu"
keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "pasteoffered: passed"
