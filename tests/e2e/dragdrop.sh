#!/usr/bin/env bash
# Dragging selected text within the editing area moves it; with Ctrl held at the drop it
# is copied.
source "$(dirname "$0")/harness.sh"
start_x
start_app
measure_text

serve_selection clipboard 'alpha beta gamma\nsecond line here'
keys ctrl+v
# Selected from the keyboard: a double-click just before the press would make that press
# a triple-click.
keys ctrl+Home ctrl+Right shift+Right shift+Right shift+Right shift+Right

# Past the drag distance in small steps, as a hand moves, then dropped at the end of the
# line.
at_text 0 7.5 mousedown 1
for column in 9 11 13 15 17; do at_text 0 "$column"; done
at_text 0 16 mouseup 1
expect_page 'alpha  gammabeta\nsecond line here' "dragging 'beta' to the end of its line"
shot moved

keys ctrl+Home Down shift+Right shift+Right shift+Right shift+Right shift+Right shift+Right
at_text 1 2.5 mousedown 1
for column in 4 6 8 10 12; do at_text 1 "$column"; done
xdotool keydown ctrl
at_text 1 12.2
at_text 1 12 mouseup 1
xdotool keyup ctrl
expect_page 'alpha  gammabeta\nsecond line secondhere' "dragging 'second' with Ctrl to the left edge of 'here'"
shot copied

# Each drop is one undo step, the move included.
keys ctrl+End ctrl+z
expect_page 'alpha  gammabeta\nsecond line here' "Ctrl+Z after the copying drop"
keys ctrl+End ctrl+z
expect_page 'alpha beta gamma\nsecond line here' "Ctrl+Z after the moving drop"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "dragdrop: passed"
