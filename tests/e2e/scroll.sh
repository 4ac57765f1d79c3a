#!/usr/bin/env bash
# Scrolling a long, wide file with the wheel: by lines, by pages with Shift, sideways with
# the horizontal wheel, and back to the caret when typing.
source "$(dirname "$0")/harness.sh"
start_x
# 200 rows of 30 cells, each cell a word naming its row and cell and three spaces: 300
# characters a row.
awk 'BEGIN { for (r = 1; r <= 200; r++) { for (c = 1; c <= 30; c++) printf "r%03dc%02d   ", r, c; printf "\r\n" } }' \
    >"$WORK/long.txt"
start_app
keys ctrl+o
answer_file_dialog "Open" "$WORK/long.txt"
measure_text undo
keys ctrl+Home

# The word that a double-click selects in the first cell of the top line. Each reading
# clicks a few columns away from the last one, so that no two readings make a triple-click.
READING=0
top_word() {
    READING=$((READING + 1))
    at_text 0 $((READING % 2 ? 1 : 4)).5 click --repeat 2 1
    copy_unknown
    [[ "$COPIED" == "$1" ]] || fail "$2: the top line begins with '$COPIED', not '$1'"
}
wheel() { # turns the wheel over the text: button $1, $2 notches
    at_text 5 10 click --repeat "$2" --delay 30 "$1"
}

# Turned away from the caret, the view comes back to it when a key is typed there. (A
# reading would move the caret: the view is seen to move on the screen instead.)
import -window "$MAIN_WINDOW" "$WORK/at-the-top.png"
moved_on() { # more than the caret differs from the view at the top
    import -window "$MAIN_WINDOW" "$WORK/now.png"
    (($(compare -metric AE "$WORK/at-the-top.png" "$WORK/now.png" null: 2>&1 || true) > 1000))
}
wheel 5 5
wait_for 5 moved_on || fail "five notches down did not move the view"
type_text "Z"
top_word Zr001c01 "typing at the caret, out of view"
shot typed-at-the-caret

wheel 5 2
top_word r007c01 "two notches down"
wheel 5 1
top_word r010c01 "one more notch down"
wheel 4 1
top_word r007c01 "one notch up"
shot wheel

# With Shift, the wheel turns pages.
xdotool keydown shift
wheel 5 1
xdotool keyup shift
READING=$((READING + 1))
at_text 0 $((READING % 2 ? 1 : 4)).5 click --repeat 2 1
copy_unknown
[[ "$COPIED" =~ ^r([0-9]{3})c01$ ]] || fail "Shift and a notch down left '$COPIED' at the top"
page=$((10#${BASH_REMATCH[1]} - 7))
awk -v d="$page" -v area="$AREA_H" -v h="$LINE_H" 'BEGIN { exit !(d - area / h < 2.5 && area / h - d < 2.5) }' \
    || fail "Shift and a notch down moved $page lines in an area of $AREA_H pixels at $LINE_H pixels a line"
shot shift-wheel
xdotool keydown shift
wheel 4 1
xdotool keyup shift
top_word r007c01 "Shift and a notch up"

# The horizontal wheel moves the text sideways, 60 pixels a notch, and leaves the top line
# where it was. The column at the left edge is what a click there and Shift+End leave of
# the line's 300 characters.
left_column() { # $1 what scrolled
    at_text 0 0 click 1
    keys shift+End
    copy_unknown
    [[ "$COPIED" == *r007c30* ]] || fail "$1 moved the text up or down: '$COPIED'"
    COLUMN=$((300 - ${#COPIED}))
}
one_notch_each() { # $1 notches, $2 what scrolled
    awk -v c="$COLUMN" -v n="$1" -v w="$CHAR_W" 'BEGIN { d = c - n * 60 / w; exit !(d <= 1 && d >= -1) }' \
        || fail "$2 showed column $COLUMN at the left edge, at $CHAR_W pixels a character"
}
wheel 7 2
shot horizontal-wheel
left_column "two notches right"
one_notch_each 2 "two notches right"
keys Home # the view follows the caret back to the left edge
wheel 7 3
wheel 6 1
left_column "three notches right and one left"
one_notch_each 2 "three notches right and one left"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "scroll: passed"
