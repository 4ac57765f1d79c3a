#!/usr/bin/env bash
# Runs the fault suite in a private mount namespace where that can be had (as root), so
# that the small file systems it mounts vanish with it; elsewhere those cases skip.
if [[ $(id -u) -eq 0 ]] && unshare -m --propagation private true 2>/dev/null; then
    export QUILLORA_PRIVATE_MOUNTS=1
    exec unshare -m --propagation private "$@"
fi
exec "$@"
