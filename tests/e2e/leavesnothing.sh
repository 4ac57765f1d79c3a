#!/usr/bin/env bash
# A run in a fresh home through both file dialogs, the font and the colour dialog, ended
# with File > Exit. Qt's dialogs keep folders and colours in settings files of their own;
# the editor reads none (the open dialog starts in the working folder, not in the folder a
# settings file names, and keeps the folder it goes to for the run only) and leaves nothing
# behind but the file it saved.
source "$(dirname "$0")/harness.sh"
start_x

user="$WORK/user"
export HOME="$user/home" XDG_CONFIG_HOME="$user/config" XDG_DATA_HOME="$user/data" \
    XDG_CACHE_HOME="$user/cache" XDG_STATE_HOME="$user/state" XDG_CONFIG_DIRS="$user/etc-xdg"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
    "$XDG_CONFIG_DIRS" "$WORK/elsewhere"
printf 'here' >"$WORK/probe.txt"
printf 'elsewhere' >"$WORK/elsewhere/probe.txt"
printf 'other' >"$WORK/elsewhere/other.txt"
# What Qt's dialogs write, as they write it, pointing at another folder.
for folder in "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"; do
    cat >"$folder/QtProject.conf" <<CONF
[FileDialog]
history=file://$WORK/elsewhere
lastVisited=file://$WORK/elsewhere

[Qt]
customColors\\0=4294901760
CONF
done

# Every entry with its kind; files with their size, time and mode too.
snapshot() {
    find "$user" -mindepth 1 \( -type f -printf '%P file %s %T@ %m\n' \) -o \( ! -type f -printf '%P %y\n' \) | sort
}
snapshot >"$WORK/before"

# Started under strace, to see every file the process and its helpers touch. A sanitized
# build checks for leaks at exit by stopping its threads through ptrace, which strace holds.
[[ -z "${ASAN_OPTIONS:-}" ]] || export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
(cd "$WORK" && exec strace -f -qq -e trace=%file -o "$WORK/trace" "$QUILLORA") >"$APP_LOG" 2>&1 &
tracer=$!
OWN_PIDS+=("$tracer")
wait_for 10 pgrep -P "$tracer" || fail "strace did not start quillora"
APP_PID=$(pgrep -P "$tracer")
wait_for 20 visible_window "QUILLORA 1.0" || fail "the main window did not appear"
MAIN_WINDOW=$(visible_window "QUILLORA 1.0")
focus "$MAIN_WINDOW"

keys ctrl+o
answer_file_dialog "Open" "probe.txt"
expect_page 'here' "opening probe.txt from the start folder"
# For the run, the dialog keeps the folder it was last in: a folder name and Enter go there.
keys ctrl+o
expect_window "Open"
keys ctrl+a
type_text "elsewhere"
keys Return
sleep 0.5
answer_file_dialog "Open" "other.txt"
expect_page 'other' "opening other.txt in the folder gone to"
keys ctrl+o
answer_file_dialog "Open" "probe.txt"
expect_page 'elsewhere' "opening probe.txt again"

keys End
type_text " and there"
keys alt+f a
answer_file_dialog "Save As" "$HOME/saved.txt"
expect_bytes "$HOME/saved.txt" 'elsewhere and there'

keys alt+o f
expect_window "Font"
keys Return
wait_for 10 window_gone "Font" || fail "Enter did not close the font dialog"
settle

keys alt+o b
expect_window "Select Color"
keys alt+a # Add to Custom Colors: Qt keeps custom colours in its settings
keys Return
wait_for 10 window_gone "Select Color" || fail "Enter did not close the colour dialog"
settle

keys alt+f x
APP_PID=$tracer # strace ends with the editor's exit code
expect_exit
expect_quiet_log

# Qt's own settings file, wherever it was looked for: only a path that cannot exist.
read_settings=$(grep -o '"[^"]*QtProject\.conf[^"]*"' "$WORK/trace" | grep -v '^"/dev/null/' | sort -u || true)
[[ -z "$read_settings" ]] || fail "the editor looked for settings in: $read_settings"

snapshot >"$WORK/after"
changes=$(diff "$WORK/before" "$WORK/after" | grep '^[<>]' || true)
[[ $(wc -l <<<"$changes") -eq 1 && "$changes" == "> home/saved.txt file 19 "* ]] \
    || fail "the run should have added home/saved.txt and changed nothing else; it made: $changes"
echo "leavesnothing: passed"
