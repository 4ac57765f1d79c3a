#!/usr/bin/env bash
# The editing area's context menu: each of its commands chosen from the keyboard, its
# enabled states, and the selection it works on.
source "$(dirname "$0")/harness.sh"
start_x
start_app
measure_text

type_text "keep this text"
at_text 0 20 click 3
wait_for 5 menu_window || fail "a right-click showed no menu"
shot menu-with-nothing-selected
keys Escape
wait_for 5 menu_gone || fail "Escape did not close the menu"

from_menu 0 22 Up Return # Select All
from_menu 0 24 c         # Copy
expect_selection clipboard 'keep this text' "Select All and Copy"
from_menu 0 3 t # Cut
wait_for 5 no_text_shown || fail "Cut left text in the editing area"
from_menu 0 5 p # Paste
expect_page 'keep this text' "Paste"
from_menu 0 7 u # Undo
wait_for 5 no_text_shown || fail "Undo after Paste left text in the editing area"
from_menu 0 9 u
expect_page 'keep this text' "Undo after Undo"
from_menu 0 11 r # Redo
wait_for 5 no_text_shown || fail "Redo of Cut left text in the editing area"
from_menu 0 13 r
expect_page 'keep this text' "Redo of Paste"

# With nothing selected, Cut, Copy and Delete are disabled: the item above Select All that
# Up reaches is Paste. A right-click moves neither the caret nor the selection.
serve_selection clipboard '[pasted]'
at_text 0 3 click 1
from_menu 0 20 Up Up Return
expect_page 'kee[pasted]p this text' "the item above Select All without a selection"
serve_selection clipboard 'untouched'
at_text 0 14.5 click --repeat 2 1 # "this"
at_text 1 10 click 3
wait_for 5 menu_window || fail "a right-click showed no menu"
shot menu-with-a-word-selected
keys Up Up Return # Delete
wait_for 5 menu_gone || fail "the menu stayed open after Delete"
keys ctrl+a # which gives the primary selection, not the clipboard, the whole text
expect_selection primary 'kee[pasted]p  text' "the item above Select All with a word selected"
expect_selection clipboard 'untouched' "Delete, which leaves the clipboard alone"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "contextmenu: passed"
