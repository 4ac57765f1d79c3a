#!/usr/bin/env bash
# Typing through a real input method: IBus with two m17n engines, through Qt's own IBus
# client (QT_IM_MODULE=ibus). An accented letter composed with latn-post, a Chinese phrase
# picked from tonepy's candidate list, the bytes saved; the place the editor tells IBus for
# its candidate window is where the text being composed is painted, on line 5 and after a
# scroll, and the candidate window itself opens there; what is being composed when the
# page changes (a tab, Close) goes into its own page only.
source "$(dirname "$0")/harness.sh"
start_x
# The daemon with its own panel, whose candidate window is a real window. Debian's
# ibus-daemon now and then crashes as it starts (seen under load): a second try is made.
panel_on_the_bus() {
    dbus-send --address="$(ibus address)" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.IBus.Panel 2>/dev/null | grep -q 'boolean true'
}
export -f panel_on_the_bus
start_ibus() {
    NO_AT_BRIDGE=1 ibus-daemon --panel=/usr/libexec/ibus-ui-gtk3 --emoji-extension=disable \
        --config=/usr/libexec/ibus-memconf --cache=none >>"$WORK/ibus.log" 2>&1 &
    IBUS_PID=$!
    OWN_PIDS+=("$IBUS_PID")
    # Up, with the m17n engines, and the panel has set the engine it starts with (the
    # keyboard layout's), which would otherwise replace the one set here.
    wait_for 20 bash -c "kill -0 $IBUS_PID && ibus list-engine | grep -q m17n:zh:tonepy && panel_on_the_bus \
        && ibus engine"
}
start_ibus || start_ibus || fail "ibus-daemon did not start with the m17n engines: $(cat "$WORK/ibus.log")"
IBUS_ADDRESS=$(ibus address)
export IBUS_ADDRESS QT_IM_MODULE=ibus

# Setting an engine answers 1 even when it took: what it then reports counts.
engine() {
    wait_for 10 bash -c "ibus engine $1; [[ \$(ibus engine 2>/dev/null) == $1 ]]" || fail "IBus did not take the engine $1"
}
engine m17n:zh:tonepy
LAST=

# Every place the editor tells IBus, as IBus gets it.
dbus-monitor --address "$IBUS_ADDRESS" \
    "type='method_call',interface='org.freedesktop.IBus.InputContext',member='SetCursorLocation'" \
    >"$WORK/told.log" 2>&1 &
OWN_PIDS+=("$!")

start_app
measure_text

# The last place told: "x y width height" on the screen.
told_place() {
    awk '/member=SetCursorLocation/ { n = 0; next } /int32/ && n < 4 { v[n++] = $2; if (n == 4) last = v[0] " " v[1] " " v[2] " " v[3] } END { print last }' "$WORK/told.log"
}

# Where the editing area is on the screen: "x y width height" (it shows no text now).
read -r NAVY_W NAVY_H NAVY_X NAVY_Y <<<"$(import -window "$MAIN_WINDOW" png:- | convert png:- -fill white \
    -fuzz 2% +opaque 'rgb(0,0,128)' -format '%@' info: | tr 'x+' '  ')"
[[ -n "$NAVY_Y" ]] || fail "no navy editing area"
read -r WINDOW_X WINDOW_Y < <(xwininfo -id "$MAIN_WINDOW" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')

# The candidate window of the IBus panel, when shown: "x y width height" on the screen.
candidate_window() {
    local id
    for id in $(xdotool search --onlyvisible --class ibus-ui-gtk3 2>/dev/null); do
        xwininfo -id "$id" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
            /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w > 20) print x, y, w, h }'
    done | head -n1 | grep .
}

# The box around everything painted on the editing area's navy but the candidate window
# over it, on the screen: "left top right bottom". The text being composed is drawn in
# the input method's colours, and the caret within it blinks.
painted_box() {
    local cx cy cw ch w h x y
    read -r cx cy cw ch < <(candidate_window) || return 1
    import -window "$MAIN_WINDOW" "$WORK/composing.png"
    read -r w h x y <<<"$(convert "$WORK/composing.png" -crop "${NAVY_W}x$NAVY_H+$NAVY_X+$NAVY_Y" +repage \
        -fill 'rgb(0,0,128)' -draw "rectangle $((cx - WINDOW_X - NAVY_X)),$((cy - WINDOW_Y - NAVY_Y)) $((cx + cw - WINDOW_X - NAVY_X)),$((cy + ch - WINDOW_Y - NAVY_Y))" \
        -bordercolor 'rgb(0,0,128)' -border 1 -fuzz 8% -format '%@' info: | tr 'x+' '  ')"
    [[ -n "$y" ]] && ((w > 0 && h > 0 && w < NAVY_W)) || return 1
    x=$((x - 1 + WINDOW_X + NAVY_X))
    y=$((y - 1 + WINDOW_Y + NAVY_Y))
    echo "$x $y $((x + w - 1)) $((y + h - 1))"
}

# Passes when the text being composed is painted on visible line $1 (from 0; "below N"
# for any line above N), and IBus was told a place at its left edge, on that line and as
# high as it. Sets PLACE to the place told, "x y width height".
composing_shown_on() {
    local l t r b x y w h line
    LAST="nothing painted or no candidate window, told $(told_place)"
    read -r l t r b < <(painted_box) || return 1
    LAST="nothing told"
    read -r x y w h < <(told_place) || return 1
    line=$(awk -v t="$t" -v b="$b" -v y="$TEXT_Y" -v h="$LINE_H" -v top="$WINDOW_Y" \
        'BEGIN { printf "%d", ((t + b) / 2 - top - y) / h + 0.5 }')
    LAST="painted $l,$t-$r,$b (line $line), told $x,$y ${w}x$h"
    if [[ $1 == below ]]; then ((line < $2)) || return 1; else ((line == $1)) || return 1; fi
    ((x >= l - 3 && x <= l + 2)) || return 1
    ((y <= (t + b) / 2 && y + h >= (t + b) / 2 && h >= ${LINE_H%.*} - 2)) || return 1
    PLACE="$x $y $w $h"
}

# Passes when the candidate window's top left is just below PLACE, as the panel puts it.
candidates_at_place() {
    local x y w h cx cy
    read -r x y w h <<<"$PLACE"
    read -r cx cy _ < <(candidate_window) || return 1
    LAST="candidate window at $cx,$cy, place told $PLACE"
    ((cx >= x - 4 && cx <= x + 4 && cy >= y + h - 4 && cy <= y + h + 8))
}

# Line 5 of a text of empty lines: nothing but what is composed is painted.
serve_selection clipboard "$(printf '\\n%.0s' {1..40})"
keys ctrl+v ctrl+Home Down Down Down Down
type_text "zhong1"
wait_for 10 composing_shown_on 4 || fail "composing on line 5: $LAST"
wait_for 10 candidates_at_place || fail "composing on line 5: $LAST"
shot composing-on-line-5
read -r _ line5_y _ <<<"$PLACE"
# The wheel scrolls the view under the text being composed. The panel moves its window to
# the place told when the list next changes: Right moves its highlight.
at_text 12 20 click 5
wait_for 10 composing_shown_on below 4 || fail "composing after a scroll: $LAST"
read -r _ scrolled_y _ <<<"$PLACE"
((scrolled_y < line5_y)) || fail "the place told did not move up with the text: $line5_y, then $scrolled_y"
keys Right
wait_for 10 candidates_at_place || fail "composing after a scroll: $LAST"
shot composing-after-a-scroll
keys 1 # the first candidate of the list
type_text "wen2"
wait_for 10 candidate_window || fail "no candidate window for wen2"
keys 1
shot phrase-picked

# An accented letter at the top, composed after its letter.
keys ctrl+Home
engine m17n:t:latn-post
type_text "cafe' "
shot accent-composed
# The file dialog's path is pasted, not typed: keys typed there go through the engine IBus
# gives the dialog's focus, which on a busy machine can for a while be the last one (the
# panel sets its own idea of the engine again as the focus moves), and "d." typed through
# latn-post comes out as ".d".
serve_selection clipboard "$WORK/composed.txt"
keys alt+f a
expect_window "Save As"
keys ctrl+a ctrl+v Return
wait_for 10 window_gone "Save As" || fail "the Save As dialog did not close"
settle
expect_bytes "$WORK/composed.txt" "caf\303\251 \r\n\r\n\r\n\r\n\344\270\255\346\226\207$(printf '\\r\\n%.0s' {1..36})"

# A tab switch while composing: what was composed stays in the page it was typed in, and
# nothing of it reaches the other page, then or with the next key.
keys ctrl+n
click_tab 1
type_text "$(printf 'a%.0s' {1..30})" # keeps the candidate window away from the tabs
engine m17n:zh:tonepy
type_text "ni3"
wait_for 10 candidate_window || fail "no candidate window for ni3"
shot composing-before-a-switch
click_tab 0
sleep 0.5 # for a late commit from IBus to come
engine m17n:t:latn-post
type_text "z"
expect_page "zcaf\303\251 \n\n\n\n\344\270\255\346\226\207$(printf '\\n%.0s' {1..36})" "a key on page 0 after switching away while composing"
keys ctrl+Home
click_tab 1
expect_page "$(printf 'a%.0s' {1..30})\344\275\240\n" "page 1, where ni3 was being composed"

# Close while composing: the page is asked about, then empty; nothing composed comes back.
keys ctrl+End
engine m17n:zh:tonepy
type_text "ni3"
wait_for 10 candidate_window || fail "no candidate window for ni3"
keys alt+f c
answer_box "Warning" alt+n
sleep 0.5
engine m17n:t:latn-post
type_text "q"
expect_page 'q' "a key after Close while composing"

keys alt+F4
answer_box "Warning" alt+n
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "inputmethod: passed"
