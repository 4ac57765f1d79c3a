#!/usr/bin/env bash
# The keyboard stays with the text: Esc out of a menu gives it back, an "&" in a file name
# takes no key from the menus or the tabs, and Enter answers the font dialog after a size
# is typed.
source "$(dirname "$0")/harness.sh"
start_x
start_app

keys alt+f Escape
type_text "o"
expect_page 'o' "a key after Esc out of the File menu"

keys alt+f a
answer_file_dialog "Save As" "$WORK/X&file.txt"
keys alt+f n
click_tab 1
keys alt+f Escape # the File menu's key, not the tab's
type_text "two"
expect_page 'two' "Alt+F on the page after the tab of X&file.txt"
keys alt+f a
answer_file_dialog "Save As" "$WORK/Q&z.txt"
shot captions-with-ampersands
click_tab 0
keys alt+z # no access key: the editing area takes it as it takes any other
expect_page 'zo\n' "Alt+Z (typed as any other key, not a switch to the tab of Q&z.txt)"
expect_bytes "$WORK/X&file.txt" 'o'
expect_bytes "$WORK/Q&z.txt" 'two'

keys alt+o f
expect_window "Font"
keys alt+s ctrl+a
type_text "20"
shot font-size-typed
keys Return
wait_for 10 window_gone "Font" || fail "Enter after typing a size did not answer the font dialog"
focus "$MAIN_WINDOW"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "keys: passed"
