#!/usr/bin/env bash
# Orca itself reads the editor: speech-dispatcher with its dummy voice and no sound, and
# what Orca says read from its debug log. A file opened is not read out whole; every line
# is spoken whole, the one with an emoji too (whose end a reader counting code points lost
# while the editor counted UTF-16 units); Home and End say the character there, a
# selection says it is selected.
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
# left out).
mark() { SAID_FROM=$(grep -ac "" "$WORK/orca.log"); }
said() {
    tail -n +"$((SAID_FROM + 1))" "$WORK/orca.log" | grep -a "SPEECH OUTPUT: '.*[^ ]' \?{" |
        sed -e "s/.*SPEECH OUTPUT: '//" -e "s/' \?{.*//"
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
expect_said "QUILLORA 1.0 frame." "the Open" # the window has the focus again
# Orca takes the focus back to the text before it follows the caret there.
text_focused() { ((++POLLS % 10)) || flush; tail -n +"$((SAID_FROM + 1))" "$WORK/orca.log" | grep -aq "Dequeued focus: \[text | Text\]"; }
wait_for 10 text_focused || fail "Orca did not follow the focus back to the text"
! said | grep -qF "second line here" || fail "the Open was read out whole: $(said | tr '\n' '|')"

step Down; expect_said "second line here" "Down"
step Down; expect_said "🔥 fire line" "Down to the emoji line"
step Down; expect_said "中文 word" "Down to the ideographs"
step Up; expect_said "🔥 fire line" "Up"
step End; expect_said "blank" "End" # the line's break
step Home; expect_said "🔥" "Home"
step shift+Up; expect_said "selected" "Shift+Up"

keys alt+F4
expect_exit
echo "orca: passed"
