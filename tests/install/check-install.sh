#!/usr/bin/env bash
# Installs into a temporary prefix and checks that every file is in place and valid.
set -euo pipefail
build=${1:?build folder}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
id=example.tarnwick.Quillora

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
    bin/quillora
    share/applications/$id.desktop
    share/metainfo/$id.metainfo.xml
)
for size in 16 32 48 64 128; do
    expected+=(share/icons/hicolor/${size}x${size}/apps/$id.png)
done
for file in "${expected[@]}"; do
    [[ -e "$prefix/$file" ]] || { echo "FAIL: $file was not installed"; exit 1; }
done
[[ -x "$prefix/bin/quillora" ]] || { echo "FAIL: quillora is not executable"; exit 1; }
for size in 16 32 48 64 128; do
    actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
    [[ "$actual" == "${size}x${size}" ]] || { echo "FAIL: the ${size}px icon is $actual"; exit 1; }
done

# desktop-file-validate exits 0 even when it reports problems: any output is a failure.
report=$(desktop-file-validate "$prefix/share/applications/$id.desktop" 2>&1)
[[ -z "$report" ]] || { echo "FAIL: desktop-file-validate: $report"; exit 1; }
grep -q '^Exec=quillora$' "$prefix/share/applications/$id.desktop" \
    || { echo "FAIL: the desktop entry must start quillora without files"; exit 1; }

appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" \
    || { echo "FAIL: appstreamcli validate"; exit 1; }
grep -q 'release version="1.0.0.0"' "$prefix/share/metainfo/$id.metainfo.xml" \
    || { echo "FAIL: the metainfo names no release 1.0.0.0"; exit 1; }
echo "install: passed"
