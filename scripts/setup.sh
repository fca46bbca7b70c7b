#!/usr/bin/env bash
# Installs the Debian packages of the named lists (scripts/packages-<list>.txt), for example
# `setup.sh build run`. Quiet when all are present. When another package manager (a software updater,
# the daily package timers) holds the package locks, waits for it up to TAV_PACKAGE_LOCK_WAIT seconds.
# The tests point TAV_PACKAGE_ROOT (the locks' root) and TAV_APT_GET at stand-ins.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -gt 0 ]] || { echo "usage: $0 build|run|test|tools ..." >&2; exit 2; }

root=${TAV_PACKAGE_ROOT:-}
apt_get=${TAV_APT_GET:-apt-get}
lock_wait=${TAV_PACKAGE_LOCK_WAIT:-300}
dpkg_locks=("$root/var/lib/dpkg/lock-frontend" "$root/var/lib/dpkg/lock")
lists_lock=$root/var/lib/apt/lists/lock

wanted=()
for list in "$@"; do
    mapfile -t -O "${#wanted[@]}" wanted < <(grep -v -e '^#' -e '^$' "$here/packages-$list.txt")
done

missing=()
for p in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ ! -w "$root/var/lib/dpkg" ]]; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
fi

# "command (pid N)" of the first process holding a lock on one of the files; fails when none does.
# dpkg and apt lock with fcntl(2): the POSIX entries of /proc/locks (flock(1) takes no lock they see),
# matched by inode alone (in a container the device shown is the underlying file system's, not stat's).
holder() {
    local file inode pid command
    for file in "$@"; do
        inode=$(stat -L -c %i "$file" 2>/dev/null) || continue
        pid=$(awk -v inode="$inode" '$2 == "POSIX" {
                  n = split($6, id, ":"); if (id[n] == inode) { print $5; exit } }' /proc/locks)
        [[ -n "$pid" ]] || continue
        command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)
        command=${command% }
        echo "${command:-another process} (pid $pid)"
        return 0
    done
    return 1
}

said=0
say_waiting() {
    [[ $said -eq 0 ]] || return 0
    said=1
    echo "Waiting up to $lock_wait s for $1 to release the package lock..."
}

give_up() {
    echo "E: gave up after $lock_wait s: $1 still holds the package lock; try again once it has finished" >&2
    exit 1
}

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
deadline=$((SECONDS + lock_wait))
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# apt-get update does not wait for the lists' lock (DPkg::Lock::Timeout covers dpkg's locks only).
until "$apt_get" update -qq 2>"$errors"; do
    held_by=$(holder "$lists_lock") || { cat "$errors" >&2; exit 1; }
    say_waiting "$held_by"
    while held_by=$(holder "$lists_lock"); do
        [[ $SECONDS -lt $deadline ]] || give_up "$held_by"
        sleep 1
    done
done
cat "$errors" >&2

if held_by=$(holder "${dpkg_locks[@]}"); then
    say_waiting "$held_by"
fi
left=$((deadline > SECONDS ? deadline - SECONDS : 1))
if ! "$apt_get" install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$left" "${missing[@]}" \
    >/dev/null 2>"$errors"; then
    held_by=$(holder "${dpkg_locks[@]}") && give_up "$held_by"
    cat "$errors" >&2
    exit 1
fi
cat "$errors" >&2
