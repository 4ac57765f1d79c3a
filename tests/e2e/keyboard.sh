#!/usr/bin/env bash
# Editing the text with the keyboard alone: typing, line breaks, deleting, caret moves by
# character, word, line, page and document, selecting with Shift, undo and redo, and the
# bytes that Save As writes.
source "$(dirname "$0")/harness.sh"
start_x
start_app
measure_text # for the height of a page

type_text "alpha beta gamma"
keys Return
type_text "second linne"
keys BackSpace BackSpace BackSpace
type_text "ne"
keys Return
type_text "third"
expect_page 'alpha beta gamma\nsecond line\nthird' "typing, Enter and Backspace"
shot typed

keys ctrl+Home Delete
type_text "A"
keys End
type_text "!"
keys Down Home
type_text "2: "
keys End shift+Return # a line break as Enter's, not a break within the line
type_text "and a half"
expect_page 'Alpha beta gamma!\n2: second line\nand a half\nthird' "Delete, Home, End, Down and Shift+Enter"

# A word move stops at the start of a word; punctuation is a word of its own.
keys ctrl+Home ctrl+Right ctrl+Right
type_text "big "
keys End ctrl+Left ctrl+Left
type_text "very "
keys ctrl+Home shift+End ctrl+c
expect_selection clipboard 'Alpha beta big very gamma!' "Ctrl+Right, Ctrl+Left and Shift+End"

keys ctrl+End shift+Left shift+Left shift+Left shift+Left shift+Left
type_text "3rd"
keys ctrl+End shift+Up ctrl+c # from the end of "3rd" up to the same column of the line above
expect_selection clipboard ' a half\n3rd' "Shift+Up"
type_text " so on"
keys Tab shift+Tab # the Tab key is no text, and the focus stays in the editing area
type_text "."
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.' "typing over a selection, and Tab"
shot edited

# One undo step takes back a whole typed run, Enter is a step of its own, and Ctrl+Y is no
# redo: it leaves the text alone.
keys ctrl+End Return
type_text "undo me"
keys ctrl+z
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.\n' "Ctrl+Z after typing"
keys ctrl+End ctrl+z
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.' "Ctrl+Z after Enter"
keys ctrl+End ctrl+shift+z ctrl+shift+z
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.\nundo me' "Ctrl+Shift+Z twice"
keys ctrl+End ctrl+z ctrl+y
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.\n' "Ctrl+Z, then Ctrl+Y"
keys ctrl+End BackSpace
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.' "Backspace at the start of a line"

# Paging through a pasted block of rows: each page is about the height of the editing
# area, the caret keeps its column, a page up goes back to where the page down came from,
# and a page up from the first page goes to the first line. The rows start on line 3, so
# "row N" is line N + 2.
rows=$(for i in $(seq -w 1 60); do printf '\\nrow %s' "$i"; done)
serve_selection clipboard "$rows"
keys ctrl+End ctrl+v ctrl+Home Right Right
caret_row() { # the row the caret is on after the keys $@, keeping the caret where it was
    keys "$@" shift+End
    copy_unknown
    keys Left
    [[ "$COPIED" =~ ^w\ ([0-9][0-9])$ ]] || fail "$* did not reach column 2 of a row: '$COPIED'"
    ROW=$((10#${BASH_REMATCH[1]}))
}
one_page() { # $1 lines moved by one Page key
    awk -v d="$1" -v area="$AREA_H" -v h="$LINE_H" 'BEGIN { exit !(d - area / h < 1.5 && area / h - d < 1.5) }' \
        || fail "a Page key moved $1 lines in an area of $AREA_H pixels at $LINE_H pixels a line"
}
caret_row Next
first=$ROW
one_page $((first + 2))
shot page-down
caret_row Next
one_page $((ROW - first))
caret_row Prior
((ROW == first)) || fail "Page Up after two Page Downs reached row $ROW, not row $first"
keys Prior shift+End ctrl+c
expect_selection clipboard 'pha beta big very gamma!' "Page Up to the first page"
keys ctrl+End shift+Home ctrl+c
expect_selection clipboard 'row 60' "Ctrl+End"
shot ctrl-end
keys ctrl+Home shift+End ctrl+c
expect_selection clipboard 'Alpha beta big very gamma!' "Ctrl+Home"
keys ctrl+End ctrl+z
expect_page 'Alpha beta big very gamma!\n2: second line\nand so on.' "Ctrl+Z after a paste"

keys alt+f a
answer_file_dialog "Save As" "$WORK/keyboard.txt"
expect_bytes "$WORK/keyboard.txt" 'Alpha beta big very gamma!\r\n2: second line\r\nand so on.'
shot saved

keys alt+F4
no_new_window 1 || fail "closing after a save asked a question"
expect_exit
expect_quiet_log
echo "keyboard: passed"
