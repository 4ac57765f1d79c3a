#!/usr/bin/env bash
# Runs one fuzzer for a bounded time from the committed seeds, in a scratch corpus so
# that what it finds does not change the tree.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=${3:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$seeds"/. "$work/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 "$work" 2>&1 | tail -n 15
