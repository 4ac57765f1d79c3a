#!/usr/bin/env bash
# A program that owns the clipboard and stops answering holds up neither the Edit
# shortcuts, nor the Edit menu, nor the editing area's context menu, from the start or
# later.
source "$(dirname "$0")/harness.sh"
start_x

# xclip waits for ever on an owner that does not answer.
clipboard_is() {
    [[ "$(timeout 1 xclip -o -selection clipboard 2>/dev/null)" == "$1" ]]
}

# Offers $1 from xclip, then stops xclip once it has served it: it still owns the
# clipboard, but answers nobody. In a session of its own, so that no process ending here
# leaves it in an orphaned process group, which the kernel would wake with SIGHUP.
OWNER=
stopped_owner() {
    printf '%s' "$1" | setsid xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    OWNER=$!
    OWN_PIDS+=("$OWNER")
    wait_for 5 clipboard_is "$1" || fail "xclip did not offer '$1'"
    kill -STOP "$OWNER"
}

offers_image() {
    timeout 1 xclip -o -selection clipboard -t TARGETS | grep -qx image/png
}

# The same with a picture and no text.
stopped_image_owner() {
    convert -size 8x8 xc:red "$WORK/red.png"
    setsid xclip -quiet -selection clipboard -t image/png -i "$WORK/red.png" >/dev/null 2>&1 &
    OWNER=$!
    OWN_PIDS+=("$OWNER")
    wait_for 5 offers_image || fail "xclip did not offer a picture"
    kill -STOP "$OWNER"
}

owner_gone() {
    ! kill -0 "$OWNER"
}

# Qt waits several seconds for an owner that does not answer; a copy that waits on none
# lands well before.
expect_copy() {
    wait_for 2 clipboard_is "$1" || fail "$2 waited on the stopped owner of the clipboard"
}

stopped_image_owner
start_app
type_text "first"
keys ctrl+a ctrl+c
expect_copy "first" "Ctrl+C after the start"
# Resumed, the owner answers the question the editor asked at the start, and loses the
# clipboard: that late answer (no text) must not hide the editor's own copy.
kill -CONT "$OWNER"
wait_for 5 owner_gone || fail "xclip did not end once it lost the clipboard"
keys End ctrl+v
expect_page 'firstfirst' "Ctrl+V after a late answer"

type_text "second"
stopped_owner "held"
keys ctrl+a ctrl+c
expect_copy "second" "Ctrl+C"
kill -CONT "$OWNER"

type_text "third"
stopped_owner "held again"
keys ctrl+a alt+e c
expect_copy "third" "Edit > Copy"
kill -CONT "$OWNER"

measure_text
type_text "fourth"
stopped_owner "held once more"
keys ctrl+a
from_menu 0 2 c
expect_copy "fourth" "the context menu's Copy"
kill -CONT "$OWNER"
shot after-copies

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "stoppedowner: passed"
