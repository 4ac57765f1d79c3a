#!/usr/bin/env bash
# Help > About... shows the About box over the main window; Enter closes it.
source "$(dirname "$0")/harness.sh"
start_x
start_app

keys alt+h a
expect_window "About"
shot about-box
keys Return
wait_for 10 window_gone "About" || fail "Enter did not close the About box"
focus "$MAIN_WINDOW"
keys alt+F4
expect_exit
expect_quiet_log
echo "about: passed"
