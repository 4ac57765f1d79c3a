#!/usr/bin/env bash
# The clipboard shared with another X client.
source "$(dirname "$0")/harness.sh"
start_x
start_app

offer() { # offers the clipboard from xclip, which serves it until another client takes it
    xclip -quiet -selection clipboard "$@" >/dev/null 2>&1 &
    OWN_PIDS+=("$!")
    sleep 0.3
}

printf 'from another program' | offer -i
keys ctrl+v
[[ "$(page_text)" == "from another program" ]] || fail "Ctrl+V pasted '$(clipboard)'"

convert -size 8x8 xc:red "$WORK/red.png"
offer -t image/png -i "$WORK/red.png"
keys End ctrl+v
[[ "$(page_text)" == "from another program" ]] || fail "Ctrl+V with only an image inserted '$(clipboard)'"

printf 'kept' | offer -i
keys End ctrl+c
[[ "$(clipboard)" == "kept" ]] || fail "Ctrl+C without a selection changed the clipboard to '$(clipboard)'"
shot after-clipboard

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "clipboard: passed"
