#!/usr/bin/env bash
# A text larger than one request to the X server carries, read by other programs: 100 MB
# dragged into a GTK 3 window, and copied for xclip, arrives whole, and the editor goes on.
source "$(dirname "$0")/harness.sh"
start_x
start_app
measure_text

# LF lines with characters beyond ASCII: what other programs are offered as text is the
# text with every break LF, here the file's own bytes; the editor's own format has the
# CR LF breaks the editor made of them.
python3 - "$WORK/big.txt" >"$WORK/crlf-sum" <<'PY'
import hashlib, sys
lines = "".join(f"line {i:03d}: caf\u00e9 \u20ac \U0001F600 and some words to make it longer\n"
                for i in range(1000)).encode()
crlf = lines.replace(b"\n", b"\r\n")
count = 100 * 1000 * 1000 // len(lines) + 1
with open(sys.argv[1], "wb") as f:
    for _ in range(count):
        f.write(lines)
h = hashlib.sha256()
for _ in range(count):
    h.update(crlf)
print(len(crlf) * count, h.hexdigest())
PY
read -r text_sum _ < <(sha256sum "$WORK/big.txt")
text_expected="$(stat -c %s "$WORK/big.txt") $text_sum"
bytes_expected=$(cat "$WORK/crlf-sum")

# In a page of its own: the ruler left the first one modified.
keys ctrl+n
click_tab 1
keys ctrl+o
answer_file_dialog "Open" "$WORK/big.txt"
# Nothing is read from the file after the load.
rm "$WORK/big.txt"

xdotool windowmove --sync "$MAIN_WINDOW" 0 0 windowsize --sync "$MAIN_WINDOW" 560 500
/usr/bin/python3 "$(dirname "$0")/gtkdrop.py" "$WORK/dropped" >"$WORK/gtkdrop.log" 2>&1 &
OWN_PIDS+=("$!")
wait_for 10 xdotool search --onlyvisible --name '^gtkdrop$' || fail "the GTK window did not appear"
GTK_WINDOW=$(xdotool search --onlyvisible --name '^gtkdrop$' | head -n1)
xdotool windowmove --sync "$GTK_WINDOW" 620 100
focus "$MAIN_WINDOW"
shot loaded

keys ctrl+Home ctrl+a
at_text 0 3 mousedown 1
for column in 5 7 9 11; do at_text 0 "$column"; done
# Over the GTK window in steps, each leaving time for the answer to the one before.
for x in 60 100 140 150; do
    xdotool mousemove --window "$GTK_WINDOW" "$x" 150
    sleep 0.2
done
xdotool mouseup 1
wait_for 60 bash -c "test -s '$WORK/dropped' || ! kill -0 $APP_PID" || true
kill -0 "$APP_PID" 2>/dev/null || fail "the editor ended during the drag"
[[ -s "$WORK/dropped" ]] || fail "nothing reached the GTK window: $(cat "$WORK/gtkdrop.log")"
shot dropped
[[ "$(cat "$WORK/dropped")" == "$text_expected" ]] \
    || fail "the GTK window received '$(cat "$WORK/dropped")', expected '$text_expected'"

# The same text from the clipboard and the primary selection, under each name.
focus "$MAIN_WINDOW"
keys ctrl+c
wait_for 10 bash -c "xclip -o -selection clipboard -t TARGETS | grep -qx application/x-quillora-bytes" \
    || fail "Ctrl+C did not give the editor the clipboard"
read_as() {
    local got
    got=$(xclip -o -selection "$1" -t "$2" | tee >(wc -c >"$WORK/count") | sha256sum | cut -d' ' -f1)
    echo "$(cat "$WORK/count") $got"
}
for selection in clipboard primary; do
    for target in UTF8_STRING 'text/plain;charset=utf-8'; do
        got=$(read_as "$selection" "$target")
        [[ "$got" == "$text_expected" ]] || fail "the $selection as $target is '$got', expected '$text_expected'"
    done
done
got=$(read_as clipboard application/x-quillora-bytes)
[[ "$got" == "$bytes_expected" ]] || fail "the editor's own format is '$got', expected '$bytes_expected'"

focus "$MAIN_WINDOW"
keys alt+F4
answer_box "Warning" alt+n
expect_exit
expect_quiet_log
echo "largetext: passed"
