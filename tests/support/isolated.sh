#!/usr/bin/env bash
# Runs a test with a home, configuration, cache, data, state and runtime folder of its own,
# and a D-Bus session bus of its own started after them: nothing a test or the programs it
# starts write lands in the home of whoever runs the tests, or in another test's, and no
# other session of the user sees its buses (the accessibility bus's socket goes into the
# runtime folder, not into a cache folder the user's sessions share).
set -euo pipefail
root=$(mktemp -d "${TMPDIR:-/tmp}/quillora-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" \
    XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state" \
    XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# The source tree is not the tests' to write: no compiled Python beside the journeys.
export PYTHONDONTWRITEBYTECODE=1
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_SESSION_ID
dbus-run-session -- "$@"
