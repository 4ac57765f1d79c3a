#!/usr/bin/env bash
# The clipboard shared with another X client.
source "$(dirname "$0")/harness.sh"
start_x
start_app

serve_selection clipboard 'from another program'
keys ctrl+v
expect_page 'from another program' "Ctrl+V"

convert -size 8x8 xc:red "$WORK/red.png"
xclip -quiet -selection clipboard -t image/png -i "$WORK/red.png" >/dev/null 2>&1 &
OWN_PIDS+=("$!")
wait_for 5 bash -c "xclip -o -selection clipboard -t TARGETS | grep -qx image/png" \
    || fail "xclip did not take the clipboard with an image"
keys End ctrl+v
expect_page 'from another program' "Ctrl+V with only an image offered"

serve_selection clipboard 'kept'
keys End ctrl+c
# The menu opens only once the editor has handled the keys before it.
keys alt+e
wait_for 5 menu_window || fail "Alt+E opened no menu"
keys Escape
wait_for 5 menu_gone || fail "Esc left the Edit menu open"
selection_is clipboard 'kept' || fail "Ctrl+C without a selection changed the clipboard to '$(clipboard)'"
shot after-clipboard

# Bytes that are not UTF-8 reach other programs as U+FFFD, well-formed UTF-8 as it is
# (U+2028 too, which the editing area shows as its bytes), and the editor's own copy
# keeps them all.
valid='\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xe2\x80\xa8'
printf "caf\xe9 \xff $valid\r\nnext" >"$WORK/latin1.txt"
keys ctrl+n
click_tab 1
keys ctrl+o
answer_file_dialog "Open" "$WORK/latin1.txt"
keys ctrl+a ctrl+c
wait_for 5 bash -c "xclip -o -selection clipboard | grep -q next" || fail "Ctrl+C did not copy the file's text"
clipboard >"$WORK/copied"
expect_bytes "$WORK/copied" "caf\xef\xbf\xbd \xef\xbf\xbd $valid\nnext"
# What GTK and other X11 programs ask for: the same Unicode text under every text name.
targets=$(xclip -o -selection clipboard -t TARGETS)
for target in UTF8_STRING text/plain 'text/plain;charset=utf-8' application/x-quillora-bytes; do
    grep -qxF "$target" <<<"$targets" || fail "the clipboard does not offer $target: $targets"
done
for target in UTF8_STRING text/plain 'text/plain;charset=utf-8'; do
    xclip -o -selection clipboard -t "$target" >"$WORK/as-target"
    expect_bytes "$WORK/as-target" "caf\xef\xbf\xbd \xef\xbf\xbd $valid\nnext"
done
keys ctrl+End ctrl+v ctrl+s
wait_for 5 grep -q nextcaf "$WORK/latin1.txt" || fail "Ctrl+V and Ctrl+S did not write the pasted text"
expect_bytes "$WORK/latin1.txt" "caf\xe9 \xff $valid\r\nnextcaf\xe9 \xff $valid\r\nnext"

# Text from another program, by Ctrl+V and by the middle button: every character as it was
# sent (those past U+FFFF too), bytes that are not UTF-8 as U+FFFD as Qt's own decoder makes
# them, a line break as CR LF.
keys ctrl+n
click_tab 2
measure_text
serve_selection clipboard 'caf\xc3\xa9 \xf0\x9f\x98\x80 \xff|\xe2\x82|\xed\xa0\x80|\xc0\xaf\n'
keys ctrl+v
serve_selection primary '<pr\xc3\xafm \xf0\x90\x8d\x88 \xf4\x90\x80\x80>'
at_text 0 40 click 2 # past the end of the first line
keys alt+f a
answer_file_dialog "Save As" "$WORK/pasted.txt"
U='\xef\xbf\xbd' # U+FFFD
expect_bytes "$WORK/pasted.txt" "caf\xc3\xa9 \xf0\x9f\x98\x80 $U|$U$U|$U$U$U|$U$U<pr\xc3\xafm \xf0\x90\x8d\x88 $U$U$U$U>\r\n"

# A large text comes in pieces (INCR), and is pasted whole.
python3 -c '
import sys
line = "line %07d: caf\u00e9 \U0001F600 \u4e2d\u6587 plain words to fill the line\n"
sys.stdout.buffer.write("".join(line % i for i in range(350000)).encode())' >"$WORK/large.txt"
(($(stat -c %s "$WORK/large.txt") > 20000000)) || fail "the large text is too small"
sed 's/$/\r/' "$WORK/large.txt" >"$WORK/large-expected.txt"
xclip -quiet -selection clipboard -i "$WORK/large.txt" >/dev/null 2>&1 &
OWN_PIDS+=("$!")
wait_for 10 bash -c "timeout 5 xclip -o -selection clipboard | head -c 12 | grep -qx 'line 0000000'" \
    || fail "xclip did not offer the large text"
keys ctrl+n
click_tab 3
keys ctrl+v
text_shown() { ! no_text_shown; }
wait_for 20 text_shown || fail "Ctrl+V showed nothing of the large text"
keys alt+f a
answer_file_dialog "Save As" "$WORK/large-pasted.txt"
wait_for 20 test -s "$WORK/large-pasted.txt" || fail "Save As wrote nothing of the large paste"
cmp "$WORK/large-pasted.txt" "$WORK/large-expected.txt" \
    || fail "the large paste saved $(stat -c %s "$WORK/large-pasted.txt") bytes, expected $(stat -c %s "$WORK/large-expected.txt")"

keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "clipboard: passed"
