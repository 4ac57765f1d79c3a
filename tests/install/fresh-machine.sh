#!/usr/bin/env bash
# What a new machine makes of this checkout, tried by hand: its HEAD is cloned into a fresh
# minimal Debian root (git and ca-certificates, nothing else), and there
#   root  runs CI's command as CI does: `CI=true bash .ci/run`, as root, with no input;
#   user  runs ./test as a new user who may use sudo (./test checks that the home is
#         unchanged afterwards).
# It prints how long that took. Needs root; takes minutes, so it is not part of ./test.
# The root is removed afterwards.
#   tests/install/fresh-machine.sh root|user
set -euo pipefail
mode=${1:?root or user}
[[ "$mode" == root || "$mode" == user ]] || { echo "root or user, not $mode" >&2; exit 2; }
checkout=$(realpath "$(dirname "$0")/../..")
source "$(dirname "$0")/freshroot.sh"

root=$(mktemp -d /var/tmp/quillora-fresh-machine.XXXXXX)
trap 'rm -rf "$root"' EXIT
fresh_root "$root"
git -C "$checkout" bundle create "$root/srv/quillora.bundle" HEAD >/dev/null 2>&1
chmod 0644 "$root/srv/quillora.bundle"

started=$SECONDS
if [[ "$mode" == root ]]; then
    in_root "$root" bash -c 'cd /root && git clone -q /srv/quillora.bundle quillora && cd quillora \
        && CI=true bash .ci/run </dev/null'
else
    in_root "$root" bash -c 'export DEBIAN_FRONTEND=noninteractive
        apt-get update -q >/dev/null && apt-get install -y -q sudo >/dev/null
        useradd --create-home --shell /bin/bash tester
        echo "tester ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/tester
        exec su - tester -c "git clone -q /srv/quillora.bundle quillora && cd quillora && ./test </dev/null"'
fi
echo "fresh machine ($mode): passed in $((SECONDS - started)) s"
