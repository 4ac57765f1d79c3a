#!/usr/bin/env bash
# Placing the caret and selecting with the mouse, the clipboard and the X primary
# selection, and pasting the primary selection with the middle button.
source "$(dirname "$0")/harness.sh"
start_x
start_app
measure_text

serve_selection clipboard 'one two three\nfour five six\nseven eight nine\nten eleven twelve'
keys ctrl+v
shot pasted

at_text 0 4 click 1 # the left edge of "two"
type_text "X"
at_text 1 30 click 1 # right of the end of the line
type_text "!"
at_text 7 2 click 1 # below the last line: the end of the text
type_text "_"
expect_page 'one Xtwo three\nfour five six!\nseven eight nine\nten eleven twelve_' "clicks that place the caret"

keys ctrl+Home # a press on the selection would drag it
at_text 0 4 mousedown 1
at_text 0 9
at_text 1 4 mouseup 1
expect_selection primary 'Xtwo three\nfour' "a drag from line 0 to line 1"
shot dragged
keys ctrl+c
expect_selection clipboard 'Xtwo three\nfour' "Ctrl+C after a drag"

at_text 2 8.5 click --repeat 2 1
expect_selection primary 'eight' "a double-click on a word"
keys ctrl+c
expect_selection clipboard 'eight' "Ctrl+C after a double-click"

# A triple-click takes the whole line with its line break.
at_text 1 2 click --repeat 3 1
expect_selection primary 'four five six!\n' "a triple-click"
shot triple-clicked
type_text "4 5 6"
keys Return

at_text 2 0 click 1
xdotool keydown shift
at_text 3 3 click 1
xdotool keyup shift
expect_selection primary 'seven eight nine\nten' "Shift+click"
keys ctrl+c
expect_selection clipboard 'seven eight nine\nten' "Ctrl+C after Shift+click"

# The middle button pastes the primary selection at the pointer, wherever the caret was,
# and leaves the caret after it.
keys ctrl+Home
serve_selection primary 'PRIM '
at_text 3 4 click 2 # the left edge of "eleven"
type_text "+"
expect_page 'one Xtwo three\n4 5 6\nseven eight nine\nten PRIM +eleven twelve_' "a middle-click"
shot middle-clicked

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "mouse: passed"
