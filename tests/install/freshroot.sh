# Sourced by the checks that need a fresh Debian root: a minimal root (debootstrap's
# minbase with git and ca-certificates) on this machine's package sources, kept as a tar
# under /var/cache/quillora-fresh-root and made anew when those sources change, and a way
# to run a command inside a copy of it. Needs root.
cache=/var/cache/quillora-fresh-root

skip() {
    echo "SKIP: $*"
    exit 77
}
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[[ $(id -u) -eq 0 ]] || skip "a fresh root needs root (debootstrap, chroot, mounts): run ./test as root to check it"
unshare -m --propagation private true 2>/dev/null || skip "this machine gives no private mount namespace"
command -v debootstrap >/dev/null || fail "debootstrap is not installed"

# shellcheck source=/dev/null
source /etc/os-release
suite=${VERSION_CODENAME:?no release name in /etc/os-release}
mirror=$(apt-cache policy | awk -v want="$suite/main" '$3 == want { print $2; exit }')
[[ -n "$mirror" ]] || fail "this machine's apt has no source for $suite/main"
# What the roots are made from; a change of any of it makes them anew.
recipe="debootstrap --variant=minbase --include=git,ca-certificates $suite $mirror"
sources_key=$( { echo "$recipe"; cat /etc/apt/sources.list /etc/apt/sources.list.d/* /etc/apt/apt.conf.d/* 2>/dev/null || true; } \
    | sha256sum | cut -c1-16)
minbase="$cache/minbase-$sources_key.tar"
mkdir -p "$cache"

# Runs a command as root inside the root $1, with /proc, /sys, /dev, a fresh /tmp, this
# machine's name servers, the folders named in BINDS (one a line) at their own paths, and
# an empty scratch folder over each folder named in HIDDEN.
in_root() {
    local root=$1
    shift
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    unshare -m --propagation private bash -euo pipefail -c '
        root=$1
        shift
        # A mount of its own, so that inside "/" is a mount point whose propagation a
        # private namespace there can change, as on a machine.
        mount --bind "$root" "$root"
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        while IFS= read -r folder; do
            [[ -z "$folder" ]] || { mkdir -p "$root$folder" && mount --bind "$folder" "$root$folder"; }
        done <<<"${BINDS:-}"
        while IFS= read -r folder; do
            [[ -z "$folder" ]] || mount -t tmpfs tmpfs "$root$folder"
        done <<<"${HIDDEN:-}"
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME=/root TERM=dumb CI="${CI:-}" "$@"
    ' in-root "$root" "$@"
}

# Makes the folder $1 a fresh minimal root, making the kept tar first where there is none
# for these sources. Other roots kept under the cache, made from older sources, go.
fresh_root() {
    local root=$1
    (
        flock 9
        if [[ ! -f "$minbase" ]]; then
            rm -rf "$cache"/minbase-* "$cache"/tests-*
            echo "Making a minimal $suite root ($recipe)"
            local made="$cache/making"
            rm -rf "$made"
            debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$made" "$mirror" \
                >"$cache/debootstrap.log" 2>&1 || fail "debootstrap: $(tail -n 20 "$cache/debootstrap.log")"
            # The machine's package sources, and the keys they name.
            cp -a /etc/apt/. "$made/etc/apt/"
            cp -n /usr/share/keyrings/* "$made/usr/share/keyrings/" 2>/dev/null || true
            tar -C "$made" -cf "$minbase.part" .
            mv "$minbase.part" "$minbase"
            rm -rf "$made"
        fi
    ) 9>"$cache/minbase.lock"
    mkdir -p "$root"
    tar -C "$root" -xf "$minbase"
}
