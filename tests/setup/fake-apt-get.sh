#!/usr/bin/env bash
# Stands in for apt-get where it meets the package locks, as apt 2.6 does: `update` fails at once while
# the lists' lock is held (it ignores DPkg::Lock::Timeout); `install` waits for dpkg's frontend lock up
# to DPkg::Lock::Timeout seconds (none by default). Appends what it did to FAKE_APT_LOG; installs nothing.
set -u
root=$TAV_PACKAGE_ROOT
timeout=0
words=()
while [[ $# -gt 0 ]]; do
    case "$1" in
    -o) [[ "$2" == DPkg::Lock::Timeout=* ]] && timeout=${2#*=}; shift 2 ;;
    -*) shift ;;
    *) words+=("$1"); shift ;;
    esac
done

case "${words[0]}" in
update)
    "$TAV_POSIX_LOCK" take "$root/var/lib/apt/lists/lock" 0 || {
        echo "E: Could not get lock $root/var/lib/apt/lists/lock" >&2
        exit 100
    }
    ;;
install)
    "$TAV_POSIX_LOCK" take "$root/var/lib/dpkg/lock-frontend" "$timeout" || {
        echo "E: Unable to acquire the dpkg frontend lock ($root/var/lib/dpkg/lock-frontend)" >&2
        exit 100
    }
    ;;
esac
echo "${words[*]}" >>"$FAKE_APT_LOG"
