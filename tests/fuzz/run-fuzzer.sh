#!/usr/bin/env bash
# Runs one fuzzer for a bounded time from the committed seeds, in a scratch corpus so
# that what it finds does not change the tree.
set -uo pipefail
fuzzer=$1 seeds=$2 seconds=${3:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp -r "$seeds"/. "$work/corpus/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 "$work/corpus" >log 2>&1
status=$?
if [ "$status" -ne 0 ]; then
    # What it found comes first: the fuzzer's own words, then the start of the trace.
    grep -m1 -B2 -A30 -E "ERROR|deadly signal|runtime error" log
    tail -n 8 log
else
    tail -n 15 log
fi
exit "$status"
