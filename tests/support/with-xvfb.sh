#!/usr/bin/env bash
# Runs a test with an X server of its own (Xvfb, on a display it picks), for the code that
# talks to X11 over connections of its own; Qt itself stays on its offscreen platform.
set -euo pipefail
display=$(mktemp)
exec 3>"$display"
# -noreset: the server would start afresh, refusing connections a while, whenever its
# last client left, as it does between two test functions.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -f "$display"' EXIT
for _ in $(seq 200); do
    [[ -s "$display" ]] && break
    sleep 0.1
done
[[ -s "$display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display")"
"$@"
