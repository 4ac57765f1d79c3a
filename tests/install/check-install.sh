#!/usr/bin/env bash
# Installs into a prefix under a temporary home, as `cmake --install --prefix ~/.local`
# does, checks that every file is in place and valid, and starts the editor from the
# installed desktop entry as the desktop would, with that prefix not on PATH.
set -euo pipefail
build=${1:?build folder}
export QUILLORA="$build/app/quillora" E2E_OUT="$build/screenshots/install"
source "$(dirname "$0")/../e2e/harness.sh"
source "$(dirname "$0")/launch.sh"
id=example.tarnwick.Quillora
# A space in the path, which the entry's Exec line must quote.
prefix="$WORK/home of a user/.local"

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/quillora
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
    share/man/man1/quillora.1.gz
    share/doc/quillora/copyright
    share/doc/quillora/changelog.gz
)
for size in 16 32 48 64 128; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/$id.png)
done
for file in "${expected[@]}"; do
    [[ -e "$prefix/$file" ]] || fail "$file was not installed"
done
[[ -x "$prefix/bin/quillora" ]] || fail "quillora is not executable"
for size in 16 32 48 64 128; do
    actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
    [[ "$actual" == "${size}x${size}" ]] || fail "the ${size}px icon is $actual"
done

entry="$prefix/share/applications/$id.desktop"
# desktop-file-validate exits 0 even when it reports problems: any output is a failure.
report=$(desktop-file-validate "$entry" 2>&1)
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
grep -qxF "TryExec=$prefix/bin/quillora" "$entry" \
    || fail "TryExec is not the installed binary: $(grep '^TryExec=' "$entry")"

# Without --no-net too: the metainfo names no address that a validator would fetch.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate --no-net"
appstreamcli validate "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q 'release version="1.0.0.0"' "$prefix/share/metainfo/$id.metainfo.xml" \
    || fail "the metainfo names no release 1.0.0.0"

start_x
launch_entry "$entry" "$prefix/bin/quillora"
echo "install: passed"
