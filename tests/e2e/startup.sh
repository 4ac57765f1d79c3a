#!/usr/bin/env bash
# Start-up in a real X server: one window, typing lands in it, and closing ends the process.
source "$(dirname "$0")/harness.sh"
start_x
start_app

count=$(xdotool search --onlyvisible --pid "$APP_PID" --name . | wc -l)
[[ $count -eq 1 ]] || fail "expected one visible window, found $count"
shot started

type_text "Hello, world"
keys ctrl+a ctrl+c
wait_for 5 bash -c '[[ "$(xclip -o -selection clipboard)" == "Hello, world" ]]' \
    || fail "the typed text did not reach the editing area (clipboard: '$(clipboard)')"
shot typed

# One modified page: closing asks, and No lets the program end.
keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "startup: passed"
