#!/usr/bin/env bash
# The main window opens with its frame, title bar included, 397 x 360 and at the centre of
# the screen, under a window manager and without one (then it is its own frame); the About
# box, the save dialog and a message box open with their frames at the centre of the
# screen, on the second showing as on the first.
source "$(dirname "$0")/harness.sh"
start_x
start_app

# How far the frame of window $1, title bar included, is off the centre of the work area.
offset_of() {
    local x y w h left right top bottom ax ay aw ah
    eval "$(xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { print "x=" $4 } /Absolute upper-left Y:/ { print "y=" $4 }
        /Width:/ { print "w=" $2 } /Height:/ { print "h=" $2 }')"
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | awk -F' = ' '{ gsub(",", ""); print $2 }')
    read -r ax ay aw ah _ < <(xprop -root _NET_WORKAREA | awk -F' = ' '{ gsub(",", ""); print $2 }')
    echo "$(((x - left) * 2 + w + left + right - ax * 2 - aw)) $(((y - top) * 2 + h + top + bottom - ay * 2 - ah))"
}

# Passes when window $1 is centred within three pixels: odd sizes halve unevenly, and the
# frame of a box not shown yet is taken from the main window's, whose bottom edge openbox
# draws a few pixels thicker on a window that can be resized.
centred() {
    local dx dy
    read -r dx dy < <(offset_of "$1")
    [[ -n "$dx" && -n "$dy" ]] && ((dx >= -6 && dx <= 6 && dy >= -6 && dy <= 6))
}

# Checks the place of the window titled $1 on showing $3, and closes it with keys $2.
check_showing() {
    expect_window "$1"
    local window
    window=$(visible_window "$1")
    wait_for 5 centred "$window" || fail "showing $3 of '$1' is off the centre by $(offset_of "$window") (twice the pixels)"
    local place
    place=$(xwininfo -id "$window" | grep 'Absolute upper-left')
    if [[ $3 == 1 ]]; then
        FIRST_PLACE=$place
    elif [[ $place != "$FIRST_PLACE" ]]; then
        fail "'$1' moved between showings: $(echo $FIRST_PLACE) then $(echo $place)"
    fi
    shot "$(echo "$1" | tr 'A-Z ' 'a-z-')-$3"
    keys $2
    wait_for 10 bash -c "! xwininfo -id $window 2>/dev/null | grep -q IsViewable" || fail "'$1' did not close"
    focus "$MAIN_WINDOW"
}

# The frame of window $1 as the window manager has it: "width height".
frame_size() {
    local w h left right top bottom
    read -r w h < <(xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | awk -F' = ' '{ gsub(",", ""); print $2 }')
    echo "$((w + left + right)) $((h + top + bottom))"
}
# Passes when the main window's frame is the design's size and centred within half a
# pixel (397 is odd).
main_frame_as_designed() {
    local dx dy
    [[ "$(frame_size "$MAIN_WINDOW")" == "397 360" ]] || return 1
    read -r dx dy < <(offset_of "$MAIN_WINDOW")
    ((dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1))
}
wait_for 5 main_frame_as_designed ||
    fail "the main window's frame is $(frame_size "$MAIN_WINDOW"), off the centre by $(offset_of "$MAIN_WINDOW") (twice the pixels)"
shot main-window-framed

for showing in 1 2; do
    keys alt+h a
    check_showing "About" Return $showing
done
for showing in 1 2; do
    keys alt+f a
    check_showing "Save As" Escape $showing
done
type_text "unsaved"
for showing in 1 2; do
    keys alt+f c
    check_showing "Warning" Escape $showing
done

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log

# Without a window manager the window is its own frame: 397 x 360, at the screen's centre.
kill "$WM_PID"
wait_for 10 bash -c '! kill -0 '"$WM_PID"' 2>/dev/null' || fail "openbox did not end"
(cd "$WORK" && exec "$QUILLORA") >"$APP_LOG" 2>&1 &
APP_PID=$!
wait_for 20 visible_window "QUILLORA 1.0" || fail "the main window did not appear without a window manager"
MAIN_WINDOW=$(visible_window "QUILLORA 1.0")
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
bare=$(xwininfo -id "$MAIN_WINDOW" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
[[ "$bare" == "$(((screen_w - 397) / 2)) $(((screen_h - 360) / 2)) 397 360" ]] ||
    fail "without a window manager the main window is at $bare (x y width height), not 397 x 360 at the centre"
shot main-window-bare
kill "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
expect_quiet_log
echo "placement: passed"
