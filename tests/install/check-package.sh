#!/usr/bin/env bash
# Makes the Debian package of this build and checks it as Debian's tools and a user would:
# lintian finds no error and no warning; it holds every file, with the version of the
# version record; unpacked into a temporary root, its binary shows its window and its
# desktop entry and metainfo validate; as root, it installs, starts from its menu entry
# and is removed again.
#
# lintian's informational tags are accepted: binary-has-unneeded-section (CPack strips
# symbols, not the .comment section), hardening-no-bindnow and
# hardening-no-fortify-functions (the build uses the compiler's defaults, as `./run` does).
set -euo pipefail
build=${1:?build folder}
export QUILLORA="$build/app/quillora" E2E_OUT="$build/screenshots/package"
source "$(dirname "$0")/../e2e/harness.sh"
source "$(dirname "$0")/launch.sh"
id=example.tarnwick.Quillora
version=$(sed -n 's/^ *"FileVersion": "\(.*\)",$/\1/p' "$build/res/version.json")
[[ -n "$version" ]] || fail "no FileVersion in the version record"

cpack --config "$build/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$WORK/cpack.log")"
deb="$WORK/out/quillora_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || fail "no $deb; cpack made: $(ls "$WORK/out")"

field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Version)" == "$version" ]] || fail "the package's version is $(field Version), not $version"
depends=$(field Depends)
for package in fonts-liberation fonts-dejavu-core libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
[[ "$(field Recommends)" == qt6-wayland ]] || fail "Recommends is '$(field Recommends)'"

# Run as root, lintian says it would rather not be; that line is no finding.
lintian --fail-on error,warning "$deb" >"$WORK/lintian.log" 2>&1 \
    || fail "lintian: $(grep -v 'running with root privileges' "$WORK/lintian.log")"
findings=$(grep -E '^[EW]: ' "$WORK/lintian.log" || true)
[[ -z "$findings" ]] || fail "lintian: $findings"

dpkg-deb --contents "$deb" | awk '{ print $NF }' >"$WORK/contents"
expected=(
    ./usr/bin/quillora
    ./usr/share/applications/$id.desktop
    ./usr/share/metainfo/$id.metainfo.xml
    ./usr/share/man/man1/quillora.1.gz
    ./usr/share/doc/quillora/copyright
    ./usr/share/doc/quillora/changelog.gz
)
for size in 16 32 48 64 128; do
    expected+=(./usr/share/icons/hicolor/${size}x${size}/apps/$id.png)
done
for file in "${expected[@]}"; do
    grep -qxF "$file" "$WORK/contents" || fail "the package lacks $file"
done

root="$WORK/root"
dpkg-deb --extract "$deb" "$root"
# One version everywhere: the record, the changelog, the metainfo's release, the manual page.
changelog=$(gzip -dc "$root/usr/share/doc/quillora/changelog.gz" | head -n1)
[[ "$changelog" == "quillora ($version) "* ]] || fail "the changelog starts with: $changelog"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" \
    || fail "the metainfo names no release $version"
gzip -dc "$root/usr/share/man/man1/quillora.1.gz" | grep -q "^\.TH QUILLORA 1 .*\"Quillora $version\"" \
    || fail "the manual page does not name version $version"
grep -q 'MIT' "$root/usr/share/doc/quillora/copyright" || fail "the copyright file names no licence"

entry="$root/usr/share/applications/$id.desktop"
report=$(desktop-file-validate "$entry" 2>&1)
[[ -z "$report" ]] || fail "desktop-file-validate: $report"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$WORK/appstream.log" 2>&1 \
    || fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
# Installed, the entry's Exec and TryExec are the package's binary.
for key in Exec TryExec; do
    grep -qxF "$key=/usr/bin/quillora" "$entry" || fail "$key is not /usr/bin/quillora: $(grep "^$key=" "$entry")"
done

start_x
QUILLORA="$root/usr/bin/quillora"
start_app
shot unpacked-binary
keys alt+F4
expect_exit
expect_quiet_log

installed() { dpkg-query -W -f='${Status}' quillora 2>/dev/null | grep -q 'install ok installed'; }
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing the package into the system needs root; the other checks passed"
elif installed; then
    echo "SKIP: a quillora package is installed on this system already, and is left as it is"
else
    apt_get() {
        DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" \
            >"$WORK/apt.log" 2>&1 || fail "apt-get $*: $(cat "$WORK/apt.log")"
    }
    # Removed again however the test ends.
    trap 'status=$?; installed && apt-get -y -q purge quillora >/dev/null 2>&1; (exit $status); cleanup' EXIT
    apt_get install --no-install-recommends "$deb"
    launch_entry "/usr/share/applications/$id.desktop" /usr/bin/quillora
    apt_get purge quillora
    for file in "${expected[@]}"; do
        [[ ! -e "${file#.}" ]] || fail "${file#.} is still there after the package's removal"
    done
fi
echo "package: passed"
