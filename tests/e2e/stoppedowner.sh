#!/usr/bin/env bash
# A program that owns the clipboard and stops answering holds up neither the Edit
# shortcuts, nor the Edit menu, nor the editing area's context menu, from the start or
# later; nor does a paste from it, by Ctrl+V or, from the primary selection, by the middle
# button: the window answers the next key at once, and the paste is given up.
source "$(dirname "$0")/harness.sh"
start_x

# xclip waits for ever on an owner that does not answer.
clipboard_is() {
    [[ "$(timeout 1 xclip -o -selection "${2:-clipboard}" 2>/dev/null)" == "$1" ]]
}

# Offers $1 from xclip on the selection $2 (the clipboard unless told), then stops xclip
# once it has served it: it still owns the selection, but answers nobody. In a session of
# its own, so that no process ending here leaves it in an orphaned process group, which
# the kernel would wake with SIGHUP.
OWNER=
stopped_owner() {
    local selection=${2:-clipboard}
    printf '%s' "$1" | setsid xclip -quiet -selection "$selection" -i >/dev/null 2>&1 &
    OWNER=$!
    OWN_PIDS+=("$OWNER")
    wait_for 5 clipboard_is "$1" "$selection" || fail "xclip did not offer '$1'"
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

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# Qt's own clipboard waits about 5 s for each request to an owner that does not answer,
# and a paste makes two. From $1 (now_ms before the paste) until the page showed the key
# typed after it, the window must have answered at once: well under a second but for the
# keys and the copy that look at the page.
expect_answered_at_once() {
    local elapsed=$(($(now_ms) - $1))
    echo "$2: the key typed after it reached the page within ${elapsed} ms"
    ((elapsed < 2000)) || fail "$2: the window answered only after ${elapsed} ms"
}

keys ctrl+a
type_text "page"
stopped_owner "held for Ctrl+V"
start=$(now_ms)
keys ctrl+v ctrl+v ctrl+v
type_text "k"
expect_page 'pagek' "a key typed after three Ctrl+V under a stopped owner"
expect_answered_at_once "$start" "three Ctrl+V under a stopped owner"
kill -CONT "$OWNER"

# A key typed while a paste waits gives the paste up: the owner's answer, once it comes,
# lands nowhere.
keys End
stopped_owner "overtaken"
keys ctrl+v
type_text "d"
sleep 0.3
kill -CONT "$OWNER"
sleep 1
expect_page 'pagekd' "Ctrl+V, a key, then the owner's answer"

# Given up after its few seconds, a paste takes no answer that comes later.
keys End
stopped_owner "too late"
keys ctrl+v
sleep 4
kill -CONT "$OWNER"
sleep 1
expect_page 'pagekd' "Ctrl+V under an owner that answers after 4 s"

keys End
stopped_owner "held primary" primary
start=$(now_ms)
at_text 0 2 click 2
type_text "m"
expect_page 'pagekdm' "a key typed after a middle click under a stopped owner"
expect_answered_at_once "$start" "a middle click under a stopped owner"
kill -CONT "$OWNER"
shot after-pastes

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "stoppedowner: passed"
