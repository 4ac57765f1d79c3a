#!/usr/bin/env bash
# The font and colour dialogs open, and cancelling them leaves the editing area as it was.
source "$(dirname "$0")/harness.sh"
start_x
start_app
type_text "Looks the same"
keys Home

area() { # the editing area and tab strip, as the screen shows them
    import -window "$MAIN_WINDOW" "$WORK/$1.png"
}
keep() { cp "$WORK/$1.png" "$E2E_OUT/$1.png"; }
# The same but for the blinking caret (one thin line, a few dozen pixels at most); a new
# font or background changes thousands.
same_look() {
    local differing
    differing=$(compare -metric AE "$WORK/before.png" "$WORK/$1.png" null: 2>&1 || true)
    ((differing <= 60))
}

area before
keys alt+o f
expect_window "Font"
shot font-dialog
keys Escape
wait_for 10 window_gone "Font" || fail "Escape did not close the font dialog"
focus "$MAIN_WINDOW"
area after-font
keep before; keep after-font; same_look after-font || fail "cancelling the font dialog changed the editing area"

keys alt+o b
expect_window "Select Color"
shot colour-dialog
keys Escape
wait_for 10 window_gone "Select Color" || fail "Escape did not close the colour dialog"
focus "$MAIN_WINDOW"
area after-colour
same_look after-colour || fail "cancelling the colour dialog changed the editing area"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "options: passed"
