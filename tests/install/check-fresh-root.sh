#!/usr/bin/env bash
# A new machine has only what the project's scripts install. This makes a minimal Debian
# root (debootstrap's minbase with git and ca-certificates, on this machine's package
# sources), runs the package step of ./test in it as a new user's ./test would, configures
# the build there with every build dependency found, and runs the unit and window suites
# of the build made outside, mounted at the same path: a build, runtime or test package
# that scripts/packages.sh does not name fails here, without a second build. Then it
# installs the Debian package of that build, with only what it depends on, into another
# minimal root: its libraries are all found, it starts, and the font that fontconfig
# gives for sans-serif (the menus, tabs and dialogs) is not a monospace one.
#
# The roots are kept under /var/cache/quillora-fresh-root between runs, outside any clone,
# and made anew when the package lists or this machine's package sources change. Needs
# root, for debootstrap, chroot and the mounts (in a mount namespace of its own, so that
# they vanish with it).
set -euo pipefail
build=$(realpath "${1:?build folder}")
source=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/freshroot.sh"

# The kept root with every package takes about 3 GiB, a second root for the package more.
free_kib=$(df --output=avail -k "$cache" | tail -n1)
((free_kib > 6 * 1024 * 1024)) || skip "less than 6 GiB free under $cache for the fresh roots"

lists_key=$(cat "$source/scripts/packages.sh" "$source/scripts/ensure-packages" | sha256sum | cut -c1-16)
tested="$cache/tests-$sources_key-$lists_key"
exec 9>"$cache/lock"
flock 9
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The package step, in a root kept from the last run with the same lists or made anew.
if [[ ! -f "$tested/.complete" ]]; then
    rm -rf "$cache"/tests-*
    fresh_root "$tested"
    touch "$tested/.complete"
fi
echo "The package step of ./test in a minimal root"
BINDS="$source" in_root "$tested" bash -c "cd '$source' && ./test packages" >"$work/packages.log" 2>&1 \
    || { rm -rf "$tested"; fail "./test packages in a fresh root: $(tail -n 30 "$work/packages.log")"; }

echo "Configuring the build in it"
configure() {
    BINDS="$source" in_root "$tested" cmake -S "$source" -B "/tmp/$1" "${@:2}" >"$work/configure-$1.log" 2>&1 \
        || fail "configuring the $1 build in a fresh root: $(tail -n 30 "$work/configure-$1.log")"
}
configure ci -DQUILLORA_WERROR=ON
configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUILLORA_FUZZ=ON

# The suites of the build made outside. The test records ctest writes into the build tree
# go to a scratch folder, not over those of the run that started this check.
echo "The unit and window suites in it"
mkdir -p "$build/Testing"
BINDS="$source"$'\n'"$build" HIDDEN="$build/Testing" in_root "$tested" \
    ctest --test-dir "$build" -L '^(unit|window)$' -j"$(nproc)" --output-on-failure >"$work/suites.log" 2>&1 \
    || fail "the unit and window suites in a fresh root: $(grep -v '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed' "$work/suites.log" | tail -n 80)"
grep -E '^[0-9]+% tests passed' "$work/suites.log"

# The Debian package, with nothing but what it depends on.
echo "The Debian package in another minimal root"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/quillora_*.deb)
fresh_root "$work/package-root"
mkdir -p "$work/package-root/deb"
cp "$deb" "$work/package-root/deb/"
in_root "$work/package-root" bash -c '
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends /deb/*.deb' >"$work/apt.log" 2>&1 \
    || fail "installing $(basename "$deb") in a fresh root: $(tail -n 30 "$work/apt.log")"
missing=$(in_root "$work/package-root" ldd /usr/bin/quillora | grep 'not found' || true)
[[ -z "$missing" ]] || fail "the installed editor's libraries are missing: $missing"
family=$(in_root "$work/package-root" fc-match -f '%{family}' sans-serif)
# fontconfig's spacing 100 is monospace, 110 charcell; a proportional font has none.
spacing=$(in_root "$work/package-root" fc-match -f '%{spacing}' sans-serif)
[[ -z "$spacing" ]] || fail "sans-serif is $family, of spacing $spacing: a monospace font"
# Started on an X server of this machine's, it shows its window and says nothing; the
# picture of its File menu shows the font the menus get.
shots="$build/screenshots/freshroot"
rm -rf "$shots" && mkdir -p "$shots"
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
BINDS=/tmp/.X11-unix in_root "$work/package-root" bash -c 'mkdir -m 0700 /tmp/runtime
    DISPLAY='"$DISPLAY"' XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 exec timeout 20 /usr/bin/quillora' \
    >"$work/started.log" 2>&1 &
app=$!
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^QUILLORA 1\.0$' 2>/dev/null | head -n1) && [[ -n "$window" ]] && break
    sleep 0.1
done
[[ -n "$window" ]] || fail "the installed editor showed no window: $(cat "$work/started.log")"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key alt+f
sleep 1
import -window root "$shots/file-menu.png"
status=0
wait "$app" || status=$?
[[ $status -eq 124 ]] || fail "the installed editor ended with $status: $(cat "$work/started.log")"
[[ ! -s "$work/started.log" ]] || fail "the installed editor printed: $(cat "$work/started.log")"
echo "sans-serif in a root with only the package's dependencies: $family"
echo "fresh root: passed"
