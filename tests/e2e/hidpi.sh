#!/usr/bin/env bash
# At a scale factor of 2 the window, its text and its mouse positions are twice the size
# they are at 1; the screenshot at 2 is kept as hidpi-window.png.
source "$(dirname "$0")/harness.sh"
start_x

size() { xwininfo -id "$MAIN_WINDOW" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }
twice() { # $1 at a scale of 2 is about twice $2 at 1; $3 names it
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= 1.9 * b && a <= 2.1 * b) }' \
        || fail "$3 is $1 at a scale factor of 2, against $2 at 1"
}

start_app
measure_text
read -r width height < <(size)
line_h=$LINE_H char_w=$CHAR_W
keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log

export QT_SCALE_FACTOR=2
start_app
read -r scaled_width scaled_height < <(size)
twice "$scaled_width" "$width" "the window's width"
twice "$scaled_height" "$height" "the window's height"
measure_text # fails unless the ruler is painted as ten lines of text
twice "$LINE_H" "$line_h" "the line pitch"
twice "$CHAR_W" "$char_w" "a character's advance"
echo "window ${width}x$height, line $line_h, character $char_w at 1;" \
    "${scaled_width}x$scaled_height, $LINE_H, $CHAR_W at 2"

type_text "twice the size"
text_shown() { (($(ink_pixels) > 500)); }
wait_for 5 text_shown || fail "the editing area shows no typed text at a scale factor of 2"
at_text 0 10.5 click --repeat 2 1 # "size"
keys ctrl+c
expect_selection clipboard 'size' "a double-click on the last word at a scale factor of 2"
at_text 0 6 click 1 # the left edge of "the"
type_text "all "
expect_page 'twice all the size' "a click to place the caret at a scale factor of 2"
keys ctrl+End
import -window "$MAIN_WINDOW" "$E2E_OUT/hidpi-window.png"
shot scaled

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "hidpi: passed"
