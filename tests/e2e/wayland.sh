#!/usr/bin/env bash
# A Wayland-only session: a headless weston and no X server. The editor comes up on Qt's
# Wayland platform, takes typing, shares the clipboard both ways with wl-clipboard and a
# GTK 3 program, and saves. Headless weston has no input devices, so a small weston module
# (westonseat.c, built here) gives it a seat whose keyboard the journey presses, and logs
# which window has the keyboard: keys are pressed only once the right window has it.
source "$(dirname "$0")/harness.sh"
unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE GTK_THEME QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY="quillora-e2e-$$"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[[ "$(stat -c %a "$XDG_RUNTIME_DIR")" == 700 ]] || fail "the runtime folder is not private"

cc -std=c11 -D_GNU_SOURCE -Wall -Wextra -Werror -shared -fPIC \
    $(pkg-config --cflags libweston-10 libweston-desktop-10 wayland-server xkbcommon) \
    "$(dirname "$0")/westonseat.c" $(pkg-config --libs libweston-desktop-10) -o "$WORK/westonseat.so" || fail "the weston seat module did not build"
export E2E_SEAT_KEYS="$WORK/keys" E2E_SEAT_FOCUS="$WORK/focus" E2E_SEAT_VIEWS="$WORK/views"
mkfifo "$E2E_SEAT_KEYS"
: >"$E2E_SEAT_FOCUS"
# No animations: a closed window keeps the keyboard until its fade ends. No key repeat: a
# Wayland client repeats a held key itself, so a key pressed while the editor is busy (a
# save that waits for the disk) could come twice. No panel, no on-screen keyboard: nothing
# but the programs started here.
cat >"$WORK/weston.ini" <<'EOF'
[core]
idle-time=0
[keyboard]
keymap_layout=us
repeat-rate=0
[shell]
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
[input-method]
path=
EOF
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" \
    --config="$WORK/weston.ini" --modules="$WORK/westonseat.so" >"$WORK/weston.log" 2>&1 &
OWN_PIDS+=("$!")
WESTON=$!
wait_for 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fail "weston did not start: $(cat "$WORK/weston.log")"
kill -0 "$WESTON" 2>/dev/null || fail "weston died: $(cat "$WORK/weston.log")"

# Key names as xdotool spells them, to Linux key codes; a chord is joined with "+".
declare -A CODE=([Escape]=1 [minus]=12 [BackSpace]=14 [Tab]=15 [Return]=28 [ctrl]=29 [shift]=42
    [period]=52 [slash]=53 [alt]=56 [space]=57 [Home]=102 [Up]=103 [Left]=105 [Right]=106
    [End]=107 [Down]=108 [Delete]=111)
row=(1234567890 qwertyuiop asdfghjkl zxcvbnm)
first=(2 16 30 44)
for r in 0 1 2 3; do
    for ((i = 0; i < ${#row[r]}; i++)); do CODE[${row[r]:i:1}]=$((first[r] + i)); done
done

# Sets PRESS and RELEASE to the seat's commands for the chord $1.
chord() {
    local part i parts
    PRESS= RELEASE=
    IFS=+ read -ra parts <<<"$1"
    for part in "${parts[@]}"; do
        [[ -n "${CODE[$part]:-}" ]] || fail "no key code for '$part'"
        PRESS+=" +${CODE[$part]}"
    done
    for ((i = ${#parts[@]} - 1; i >= 0; i--)); do RELEASE+=" -${CODE[${parts[i]}]}"; done
}

# Sends a line to the seat. The FIFO is opened for reading too, so that a write never waits
# for a reader.
to_seat() {
    echo "$1" 1<>"$E2E_SEAT_KEYS"
}

# The keys of a chord are held for a moment, as fingers do.
keys() {
    local c
    for c in "$@"; do
        chord "$c"
        to_seat "$PRESS"
        sleep 0.04
        to_seat "$RELEASE"
        sleep 0.04
    done
}

# Types ASCII letters, digits and the few signs of a path, as a US keyboard does.
type_text() {
    local c chords=()
    for ((n = 0; n < ${#1}; n++)); do
        c=${1:n:1}
        case "$c" in
        [a-z0-9]) chords+=("$c") ;;
        [A-Z]) chords+=("shift+${c,}") ;;
        ' ') chords+=(space) ;;
        /) chords+=(slash) ;;
        .) chords+=(period) ;;
        -) chords+=(minus) ;;
        _) chords+=(shift+minus) ;;
        *) fail "type_text cannot type '$c'" ;;
        esac
    done
    keys "${chords[@]}"
}

# Passes when the window of process $1 titled $2 has the keyboard.
has_keyboard() {
    [[ "$(tail -n1 "$E2E_SEAT_FOCUS")" == "$1 top-level window '$2'"* ]]
}

list_windows() {
    rm -f "$E2E_SEAT_VIEWS"
    to_seat views
    wait_for 5 test -e "$E2E_SEAT_VIEWS" || fail "weston did not list its windows"
}

# Waits until, after line $1 of the focus log, another client has had the keyboard and the
# editor's window titled $2 has it again: a Wayland client sees the clipboard only while it
# has the keyboard, so wl-clipboard's tools take it for a moment.
expect_keyboard_back() {
    wait_for 10 bash -c "tail -n +$(($1 + 1)) '$E2E_SEAT_FOCUS' | grep -qv '^$APP_PID '" \
        || fail "no other program took the keyboard: $(cat "$E2E_SEAT_FOCUS")"
    wait_for 10 has_keyboard "$APP_PID" "$2" || fail "the keyboard did not come back to '$2': $(cat "$E2E_SEAT_FOCUS" "$E2E_SEAT_VIEWS")"
}

focus_lines() {
    wc -l <"$E2E_SEAT_FOCUS"
}

# Runs a wl-paste command ($@ its options) into $WORK/pasted, and waits until the editor
# has the keyboard again.
wl_paste() {
    local before
    before=$(focus_lines)
    timeout 10 wl-paste "$@" >"$WORK/pasted" || fail "wl-paste $* failed"
    expect_keyboard_back "$before" "QUILLORA 1.0"
}

# Passes when the clipboard offers the type $1; its list of types is left in $WORK/pasted.
offers() {
    wl_paste -l
    grep -qxF "$1" "$WORK/pasted"
}

# Passes when weston shows a menu (a popup surface) of the editor.
menu_shown() {
    list_windows
    grep -q "^$APP_PID xdg_popup" "$E2E_SEAT_VIEWS"
}
menu_gone() { ! menu_shown; }

# Opens a menu with the chord $1, chooses its item with the key $2, and waits until the menu
# has closed. The chord is held until the menu is shown: weston keeps a menu open only when
# it comes with the serial of the latest key event, so a menu that a slow client opens after
# the keys were already released is closed at once.
choose_from_menu() {
    chord "$1"
    to_seat "$PRESS"
    wait_for 5 menu_shown || fail "$1 opened no menu"
    to_seat "$RELEASE"
    keys "$2"
    wait_for 5 menu_gone || fail "the menu stayed open after $2"
}

# Passes when none of the processes $@ runs (an ended child not yet waited for counts as ended).
all_ended() {
    local pid
    for pid in "$@"; do
        [[ ! -e /proc/$pid ]] || [[ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" == Z ]] || return 1
    done
}

export QT_QPA_PLATFORM=wayland
# Under the sanitizers, no leak check: Qt 6.4's Wayland platform keeps its connection's
# objects, its keymaps and the clipboard's last offer (the copied text with it) until the
# process ends. Every other check of the sanitizers stays on.
[[ -z "${ASAN_OPTIONS:-}" ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
(cd "$WORK" && exec "$QUILLORA") >"$APP_LOG" 2>&1 &
APP_PID=$!
wait_for 20 has_keyboard "$APP_PID" "QUILLORA 1.0" || fail "the main window did not appear: $(cat "$E2E_SEAT_FOCUS")"
# Natively: Qt's Wayland platform plugin is loaded, the X one is not.
grep -q '/platforms/libqwayland-[a-z-]*\.so$' "/proc/$APP_PID/maps" || fail "the editor is not on Qt's Wayland platform"
! grep -q 'libqxcb\.so$' "/proc/$APP_PID/maps" || fail "the editor loaded the X platform"

# Another program's text, past the Basic Multilingual Plane too, pasted after typed text.
foreign=$'from wl-copy: na\u00efve \u20ac \U0001F600 \U0001D11E'
before=$(focus_lines)
timeout 60 wl-copy --foreground "$foreign" >/dev/null 2>&1 &
OWN_PIDS+=("$!")
expect_keyboard_back "$before" "QUILLORA 1.0"
type_text "Typed "
keys ctrl+v ctrl+a ctrl+c
page="Typed $foreign"
wait_for 5 offers application/x-quillora-bytes || fail "the editor's copy did not take the clipboard: $(cat "$WORK/pasted")"
grep -qxF 'text/plain;charset=utf-8' "$WORK/pasted" || fail "the clipboard does not offer text/plain;charset=utf-8: $(cat "$WORK/pasted")"
printf '%s' "$page" >"$WORK/page"
wl_paste -n -t 'text/plain;charset=utf-8'
cmp -s "$WORK/pasted" "$WORK/page" || fail "wl-paste got '$(cat "$WORK/pasted")', the page holds '$page'"

before=$(focus_lines)
GDK_BACKEND=wayland NO_AT_BRIDGE=1 timeout 20 /usr/bin/python3 "$(dirname "$0")/gtkpaste.py" \
    >"$WORK/gtk-pasted" 2>"$WORK/gtk.log" || fail "the GTK program pasted nothing: $(cat "$WORK/gtk.log")"
cmp -s "$WORK/gtk-pasted" "$WORK/page" || fail "the GTK program pasted '$(cat "$WORK/gtk-pasted")', the page holds '$page'"
expect_keyboard_back "$before" "QUILLORA 1.0"

# Typing and saving.
keys End Return
type_text "Saved on Wayland"
choose_from_menu alt+f a
wait_for 10 has_keyboard "$APP_PID" "Save As" || fail "File > Save As showed no dialog: $(tail -n3 "$E2E_SEAT_FOCUS")"
keys ctrl+a
type_text "$WORK/saved.txt"
keys Return
wait_for 10 test -s "$WORK/saved.txt" || fail "nothing was saved"
printf '%s\r\nSaved on Wayland' "$page" >"$WORK/expected-file"
wait_for 5 cmp -s "$WORK/saved.txt" "$WORK/expected-file" \
    || fail "the file holds $(od -c "$WORK/saved.txt" | head -5), expected $(od -c "$WORK/expected-file" | head -5)"

wait_for 10 has_keyboard "$APP_PID" "QUILLORA 1.0" || fail "the main window did not get the keyboard back after saving"
# Closed by the compositor, as Alt+F4 does on a Wayland desktop; the page is saved, so
# nothing is asked.
to_seat close
expect_exit
expect_quiet_log
# Weston's own helper clients end with it, before the journey does.
helpers=$(pgrep -P "$WESTON" | tr '\n' ' ')
kill "$WESTON"
wait_for 10 all_ended "$WESTON" $helpers || fail "weston or its helpers ($helpers) did not end"
code=0
wait "$WESTON" || code=$?
others=()
for pid in "${OWN_PIDS[@]}"; do [[ $pid == "$WESTON" ]] || others+=("$pid"); done
OWN_PIDS=("${others[@]}")
[[ $code -eq 0 ]] || fail "weston ended with exit code $code: $(tail -n5 "$WORK/weston.log")"
echo "wayland: passed"
