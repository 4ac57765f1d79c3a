# Sourced by every journey: a private X server with a window manager, the editor started
# in it, bounded waits, screenshots, and clean-up of everything started here.
set -euo pipefail

QUILLORA=$(realpath "${QUILLORA:?path of the quillora executable}")
: "${E2E_OUT:?folder for screenshots}"
rm -rf "$E2E_OUT" && mkdir -p "$E2E_OUT"
WORK=$(mktemp -d)
APP_LOG="$WORK/quillora.log"
APP_PID=
OWN_PIDS=()
STEP=0

cleanup() {
    local status=$?
    for pid in $APP_PID "${OWN_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
        kill -CONT "$pid" 2>/dev/null || true # a stopped process ends only once resumed
    done
    wait 2>/dev/null || true
    # KEEP_WORK=folder keeps a copy of the work folder (the programs' logs) to look at.
    [[ -z "${KEEP_WORK:-}" ]] || cp -r "$WORK" "$KEEP_WORK" || true
    rm -rf "$WORK"
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -n "${DISPLAY:-}" ]] && shot "failure" || true
    [[ -s "$APP_LOG" ]] && { echo "--- quillora's output:" >&2; cat "$APP_LOG" >&2; }
    exit 1
}

# Polls a command until it succeeds, for at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

start_x() {
    unset XDG_CURRENT_DESKTOP GTK_THEME GTK2_RC_FILES GTK_RC_FILES QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
    exec 3>"$WORK/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$WORK/xvfb.log" 2>&1 &
    local xvfb=$!
    exec 3>&-
    OWN_PIDS+=("$xvfb")
    wait_for 20 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    kill -0 "$xvfb" 2>/dev/null || fail "Xvfb died"
    wait_for 10 xdpyinfo || fail "the X server on $DISPLAY does not answer"
    openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    OWN_PIDS+=("$WM_PID")
    wait_for 10 window_manager_running || fail "openbox did not start"
    export XDG_RUNTIME_DIR="$WORK/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
}

window_manager_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# With APP_FILE_LIMIT set, the editor runs under "ulimit -f" of that many KiB, as a shell
# user might start it.
start_app() {
    (cd "$WORK" && { [[ -z "${APP_FILE_LIMIT:-}" ]] || ulimit -f "$APP_FILE_LIMIT"; } \
        && exec "$QUILLORA") >"$APP_LOG" 2>&1 &
    APP_PID=$!
    wait_for 20 visible_window "QUILLORA 1.0" || fail "the main window did not appear"
    MAIN_WINDOW=$(visible_window "QUILLORA 1.0")
    focus "$MAIN_WINDOW"
}

# The visible window of the editor whose title is exactly $1.
visible_window() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name "^$1\$" 2>/dev/null | head -n1 | grep .
}

window_gone() {
    ! visible_window "$1"
}

# Active for the window manager, and holding the X input focus: keys go to it, not to the
# window that had them before.
is_active() {
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]] &&
        [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]
}

# Gives window $1 the focus, and waits until it has it and Qt has taken it in.
focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    xdotool windowfocus --sync "$1"
    wait_for 5 is_active "$1" || fail "window $1 did not become active"
    sleep 0.2
}

# Waits for a window titled $1 and gives it the focus.
expect_window() {
    wait_for "${2:-10}" visible_window "$1" || fail "no window titled '$1'"
    focus "$(visible_window "$1")"
}

keys() {
    xdotool key --delay 40 "$@"
}

type_text() {
    xdotool type --delay 20 "$1"
}

shot() {
    STEP=$((STEP + 1))
    import -window root "$E2E_OUT/$(printf '%02d' "$STEP")-$1.png"
}

# Waits for the editor to end and checks its exit code.
expect_exit() {
    wait_for 15 bash -c "! kill -0 $APP_PID 2>/dev/null" || fail "quillora did not end"
    local code=0
    wait "$APP_PID" || code=$?
    APP_PID=
    [[ $code -eq 0 ]] || fail "quillora ended with exit code $code"
}

# Qt's warnings are faults too.
expect_quiet_log() {
    if grep -v -e '^$' "$APP_LOG" >/dev/null; then
        fail "quillora printed: $(cat "$APP_LOG")"
    fi
}

clipboard() {
    xclip -o -selection clipboard 2>/dev/null
}

# The tabs as the main window shows them, from a screenshot of its bottom: one line per
# tab, "left right y background" (window coordinates; background is the grey most of the
# tab shows, the selected tab's being the lightest). A tab's edge is a column drawn
# darker than both its neighbours over the tab's whole height; a letter's stroke is
# shorter. So clicks need no assumption about captions, fonts or the style's margins.
tabs_shown() {
    local strip=32
    import -window "$MAIN_WINDOW" "$WORK/tabs.png"
    convert "$WORK/tabs.png" -gravity south -crop "0x$strip+0+0" +repage -colorspace gray \
        -depth 8 -compress none pgm:- | awk -v offset="$(($(window_height) - strip))" '
        NR == 1 { next }
        !w { w = $1; h = $2; next }
        !top { top = $1; next }
        { for (i = 1; i <= NF; i++) { v[n % w, int(n / w)] = $i; n++ } }
        function edgeAt(x, y) { return v[x, y] + 24 < v[x - 1, y] && v[x, y] + 24 < v[x + 1, y] }
        END {
            for (x = 1; x < w - 1; x++)
                for (y = 0; y < h; y++)
                    if (edgeAt(x, y) && ++count[x] > most) most = count[x]
            for (x = 4; x < w - 1; x++)
                if (most >= 8 && count[x] >= most * 0.75 && x > last + 2) edge[++edges] = last = x
            left = 0
            for (t = 1; t <= edges; t++) {
                delete seen
                best = -1; low = h; high = 0
                for (y = 0; y < h; y++) {
                    if (!edgeAt(edge[t], y)) continue
                    if (y < low) low = y
                    if (y > high) high = y
                    for (x = left + 2; x < edge[t] - 1; x++)
                        if (++seen[v[x, y]] > best) { best = seen[v[x, y]]; background = v[x, y] }
                }
                print left, edge[t], offset + int((low + high) / 2), background
                left = edge[t]
            }
        }'
}

window_height() {
    xwininfo -id "$MAIN_WINDOW" | awk '/Height:/ { print $2 }'
}

# Passes when tab $1 (from 0) is the one shown selected.
tab_selected() {
    [[ "$(tabs_shown | awk '$4 > lightest { lightest = $4; tab = NR - 1 } END { print tab }')" == "$1" ]]
}

# Passes when the strip shows tab $1 (from 0), and sets TAB to its line of tabs_shown.
tab_shown() {
    TAB=$(tabs_shown | sed -n "$(($1 + 1))p")
    [[ -n "$TAB" ]]
}

# Clicks the middle of tab $1 (from 0) of the main window, and waits until the strip
# shows it selected. A tab that a command adds is waited for: once it is painted, the
# menu that gave the command has closed and no longer takes the click.
click_tab() {
    local left right y
    wait_for 5 tab_shown "$1" || fail "the window shows no tab $1"
    tab_shown "$1"
    read -r left right y _ <<<"$TAB"
    xdotool mousemove --window "$MAIN_WINDOW" $(((left + right) / 2)) "$y" click 1
    wait_for 5 tab_selected "$1" || fail "a click on tab $1 did not select it"
}

# Passes when, for $1 seconds, the editor shows no window but its main window.
no_new_window() {
    local deadline=$((SECONDS + $1))
    while ((SECONDS < deadline)); do
        local count
        count=$(xdotool search --all --onlyvisible --pid "$APP_PID" --name . 2>/dev/null | wc -l)
        [[ $count -le 1 ]] || return 1
        sleep 0.1
    done
}

# Fails unless file $1 holds exactly the bytes printf makes of $2.
expect_bytes() {
    local expected="$WORK/expected"
    printf "$2" >"$expected"
    cmp -s "$1" "$expected" || fail "$1 holds $(od -c "$1" | head -5), expected $(od -c "$expected" | head -5)"
}

# Types a path into the file dialog titled $1 and confirms it.
answer_file_dialog() {
    expect_window "$1"
    shot "$(echo "$1" | tr ' ' '-' | tr 'A-Z' 'a-z')-dialog"
    keys ctrl+a
    type_text "$2"
    keys Return
    wait_for 10 window_gone "$1" || fail "the $1 dialog did not close"
    settle
}

# Waits until one of the editor's windows (the main window, or a box that follows) has
# the focus and Qt has taken it in.
settle() {
    wait_for 5 bash -c "xdotool getactivewindow getwindowpid 2>/dev/null | grep -qx $APP_PID" \
        || fail "no window of the editor took the focus"
    sleep 0.2
}

window_viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

# Answers the message box titled $1 with the keys $2, and waits until that box has gone
# (another box of the same title may follow it).
answer_box() {
    expect_window "$1"
    local box
    box=$(visible_window "$1")
    shot "$(echo "$1" | tr 'A-Z ' 'a-z-')-box"
    keys $2
    wait_for 10 bash -c "! xwininfo -id $box 2>/dev/null | grep -q IsViewable" \
        || fail "the '$1' box did not close"
}

# Passes when the X selection $1 (clipboard or primary) holds exactly the bytes printf
# makes of $2. xclip waits for ever on an owner that does not answer.
selection_is() {
    printf "$2" >"$WORK/expected-selection"
    timeout 5 xclip -o -selection "$1" >"$WORK/selection" 2>/dev/null || return 1
    cmp -s "$WORK/selection" "$WORK/expected-selection"
}

# Waits until the X selection $1 holds what printf makes of $2; $3 says after what.
expect_selection() {
    wait_for 5 selection_is "$1" "$2" \
        || fail "$3: the $1 selection holds '$(od -c "$WORK/selection" | head -5)', expected '$2'"
}

# Copies the whole text of the current page and waits until the clipboard holds what
# printf makes of $1 from the editor's own copy; $2 says after what. The whole text stays
# selected, the caret at its end. A page without text copies nothing, so the text
# another program offered before passes for no page.
expect_page() {
    keys ctrl+a ctrl+c
    wait_for 5 copied_by_editor "$1" \
        || fail "$2: the page's copy is '$(od -c "$WORK/selection" | head -5)' from $(clipboard_owner), expected '$1'"
}

# Passes when the editor owns the clipboard (its own format is offered) and the clipboard
# holds what printf makes of $1.
copied_by_editor() {
    [[ "$(clipboard_owner)" == editor ]] && selection_is clipboard "$1"
}

clipboard_owner() {
    if timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'application/x-quillora-bytes'; then
        echo editor
    else
        echo "another program"
    fi
}

# Offers what printf makes of $2 on the X selection $1 from xclip, which serves it until
# another client takes that selection, and waits until the selection gives it.
serve_selection() {
    printf "$2" >"$WORK/offered-$1"
    xclip -quiet -selection "$1" -i "$WORK/offered-$1" >/dev/null 2>&1 &
    OWN_PIDS+=("$!")
    wait_for 5 selection_is "$1" "$2" || fail "xclip did not take the $1 selection"
}

# Copies with Ctrl+C and sets COPIED to what the clipboard then holds, for text the
# journey cannot know beforehand. A mark that no copy gives is offered first, to see when
# the copy lands.
copy_unknown() {
    serve_selection clipboard '\001'
    keys ctrl+c
    wait_for 5 clipboard_moved_on || fail "Ctrl+C copied nothing"
    COPIED=$(clipboard)
}

clipboard_moved_on() {
    [[ "$(clipboard)" != $'\001' ]]
}

# The pixels of a screenshot $1 where the editing area's yellow text on navy is painted,
# as a plain PBM (1 = ink): red far above blue, which no grey of the menus and frames
# and no highlight colour has.
ink_mask() {
    convert "$1" -channel RGB -separate -delete 1 -compose minus_src -composite \
        -threshold 24% -negate -compress none pbm:-
}

# How many pixels of the main window show the editing area's text.
ink_pixels() {
    import -window "$MAIN_WINDOW" "$WORK/ink.png"
    ink_mask "$WORK/ink.png" | awk 'NR > 2 { gsub(/[^1]/, ""); n += length($0) } END { print n + 0 }'
}

# Passes when the editing area shows no text: at most the caret, a thin line as high as
# a line of text (measure_text first).
no_text_shown() {
    (($(ink_pixels) <= 3 * ${LINE_H%.*}))
}

# Replaces the page's text with a ruler, finds where the window paints it, and sets
# TEXT_X (the window x of the left edge of column 0), CHAR_W (the advance of a character),
# TEXT_Y (the window y of the middle of the top line), LINE_H (the line pitch) and AREA_H
# (the height of the navy area that shows the text), all as the screen shows them, so
# that clicks need no assumption about margins, frames, fonts or scaling. The ruler is an
# H in columns 0 and 40 of the top line and in column 0 of the nine lines below it; the
# caret stays on a tenth line beneath. Then it empties the page; with $1 "undo" it takes
# both steps back instead, so that the page shows its own text again (the caret and the
# view may have moved).
measure_text() {
    serve_selection clipboard "H%39sH\nH\nH\nH\nH\nH\nH\nH\nH\nH\n" ""
    keys ctrl+a ctrl+v
    local image="$WORK/ruler.png"
    local measured=
    local deadline=$((SECONDS + 5))
    until [[ -n "$measured" ]]; do
        ((SECONDS < deadline)) || fail "the ruler was not painted as ten lines of text"
        sleep 0.1
        import -window "$MAIN_WINDOW" "$image"
        measured=$(ink_mask "$image" | awk '
            NR == 1 { next }
            NR == 2 { w = $1; next }
            {
                gsub(/[^01]/, "")
                for (i = 1; i <= length($0); i++) {
                    if (substr($0, i, 1) == "1") { inked[int(p / w)] = 1; ink[p] = 1 }
                    p++
                }
            }
            END {
                for (y = 0; y <= int(p / w); y++) {
                    if (!(y in inked)) continue
                    if (!(y - 1 in inked) && ++n > 10) break
                    if (!(y - 1 in inked)) top[n] = y
                    bottom[n] = y
                }
                if (n < 10) exit
                # The two Hs of the top line: the first and the last run of inked columns.
                first = last = start = -1
                for (x = 0; x < w; x++)
                    for (y = top[1]; y <= bottom[1]; y++)
                        if (y * w + x in ink) {
                            if (first < 0) first = x
                            else if (x > last + 3 && start < 0) { firstEnd = last; start = x }
                            last = x
                            break
                        }
                if (start < 0) exit
                a = (first + firstEnd + 1) / 2
                b = (start + last + 1) / 2
                charW = (b - a) / 40
                lineH = ((top[10] + bottom[10]) - (top[1] + bottom[1])) / 18
                printf "%.3f %.3f %.3f %.3f\n", a - charW / 2, charW, (top[1] + bottom[1] + 1) / 2, lineH
            }')
    done
    read -r TEXT_X CHAR_W TEXT_Y LINE_H <<<"$measured"
    AREA_H=$(convert "$image" -fill white -fuzz 2% +opaque 'rgb(0,0,128)' -format '%@' info: \
        | sed -n 's/^[0-9]*x\([0-9]*\)+.*/\1/p')
    [[ -n "$AREA_H" ]] || fail "no navy editing area in the window"
    keys ctrl+a Delete
    [[ "${1:-}" != undo ]] || keys ctrl+z ctrl+z
}

# The window position of column $2 of the visible line $1 (both from 0, fractions allowed:
# column 3 is the left edge of the fourth character, 3.5 its middle).
text_point() {
    awk -v line="$1" -v col="$2" -v x="$TEXT_X" -v w="$CHAR_W" -v y="$TEXT_Y" -v h="$LINE_H" \
        'BEGIN { printf "%d %d\n", x + col * w + 0.5, y + line * h + 0.5 }'
}

# Moves the pointer to column $2 of the visible line $1 and runs the xdotool commands
# that follow there (click 1, mousedown 1, ...).
at_text() {
    local point
    point=$(text_point "$1" "$2")
    shift 2
    xdotool mousemove --window "$MAIN_WINDOW" $point "$@"
}

# The editing area's context menu (a window of the program other than the main one).
menu_window() {
    xdotool search --all --onlyvisible --pid "$APP_PID" --name '' 2>/dev/null | grep -vx "$MAIN_WINDOW" | head -n1 | grep .
}
menu_gone() { ! menu_window; }
# Right-clicks at line $1, column $2, waits for the menu, presses the keys that follow and
# waits until the menu has closed. From no item chosen, Up goes to the last enabled item.
# Two right-clicks in a row go to places a few columns apart: a second press at the same
# place, soon after the first, is a double-click, which opens no menu.
from_menu() {
    at_text "$1" "$2" click 3
    wait_for 5 menu_window || fail "a right-click showed no menu"
    shift 2
    keys "$@"
    wait_for 5 menu_gone || fail "the menu stayed open after $*"
}
