#!/usr/bin/env bash
# Orca itself reads the editor: speech-dispatcher with its dummy voice and no sound, and
# what Orca says read from its debug log. A file opened is not read out whole; every line is spoken whole, the one with an emoji too (whose end a
# reader counting code points lost while the editor counted UTF-16 units); Home and End
# say the character there, a selection says it is selected; a page shown by Ctrl+PageDown
# or Ctrl+PageUp says the line at its caret.
source "$(dirname "$0")/harness.sh"
start_x
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
printf 'Hello caf\xc3\xa9 world\r\nsecond line here\r\n\xf0\x9f\x94\xa5 fire line\r\n\xe4\xb8\xad\xe6\x96\x87 word\r\n\r\nlast line\r\n' >"$WORK/five.txt"
start_app

mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AudioOutputMethod "libao"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
CONF
orca --debug-file="$WORK/orca.log" >"$WORK/orca.out" 2>&1 &
OWN_PIDS+=($!)
wait_for 30 grep -aq "SPEECH OUTPUT" "$WORK/orca.log" || fail "Orca did not start speaking: $(tail -5 "$WORK/orca.out")"
focus "$MAIN_WINDOW"

# What Orca has said since the mark, an utterance a line (key echo, which ends in a space,
# left out), without the full stop Orca ends a line with when it presents the text anew.
mark() { SAID_FROM=$(grep -ac "" "$WORK/orca.log"); }
said() {
    tail -n +"$((SAID_FROM + 1))" "$WORK/orca.log" | grep -a "SPEECH OUTPUT: '.*[^ ]' \?{" |
        sed -e "s/.*SPEECH OUTPUT: '//" -e "s/' \?{.*//" -e 's/\.$//'
}
# Orca writes its log in blocks: a modifier pressed alone makes it write out the rest. Once
# a second while waiting, no more: each key is a question Orca has to answer first.
flush() { xdotool key Shift_R; }
POLLS=0
said_has() {
    ((++POLLS % 10)) || flush
    said | grep -qxF -- "$1"
}
step() { mark; keys "$@"; }
expect_said() { wait_for 20 said_has "$1" || fail "after $2 Orca said: $(said | tr '\n' '|')"; }

mark
keys ctrl+o
answer_file_dialog "Open" "$WORK/five.txt"
# Orca takes back the window, finds the text focused in it and says the line at the
# caret only as its events happen to come (also with Qt's own control).
expect_said "QUILLORA 1.0 frame" "the Open"
! said | grep -qF "second line here" || fail "the Open was read out whole: $(said | tr '\n' '|')"

step Down; expect_said "second line here" "Down"
step Down; expect_said "🔥 fire line" "Down to the emoji line"
step Down; expect_said "中文 word" "Down to the ideographs"
step Up; expect_said "🔥 fire line" "Up"
step End; expect_said "blank" "End" # the line's break
step Home; expect_said "🔥" "Home"
step shift+Up; expect_said "selected" "Shift+Up"

step Down; expect_said "🔥 fire line" "Down from the selection"

# A new page (its tab is added, the page on show stays), then the pages by the keyboard:
# each says the line at its caret, as the text on show is presented anew.
printf 'other page\r\n' >"$WORK/other.txt"
step alt+f n
expect_said "New" "File > New"
step ctrl+Next
expect_said "Text text" "Ctrl+PageDown to the new page" # an empty text: no line to say
mark
keys ctrl+o
answer_file_dialog "Open" "$WORK/other.txt"
expect_said "QUILLORA 1.0 frame" "the Open on the second page"
step ctrl+Prior
expect_said "Hello café world" "Ctrl+PageUp back to the first page" # a page shown starts at its start
step ctrl+Next
expect_said "other page" "Ctrl+PageDown to the second page"

keys alt+F4
expect_exit
echo "orca: passed"
