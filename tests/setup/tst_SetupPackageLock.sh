#!/usr/bin/env bash
# The package set-up while another package manager holds one of the package locks: it says so once,
# waits, and installs once the lock is free; with a short bound it gives up with one line naming the
# holder. The holder locks with fcntl(2) as dpkg does. Nothing is installed: apt-get is a stand-in.
#   tst_SetupPackageLock.sh SETUP_SH POSIX_LOCK FAKE_APT_GET
set -u
setup=$1
export TAV_POSIX_LOCK=$2 TAV_APT_GET=$3
work=$(mktemp -d)
export TAV_PACKAGE_ROOT=$work/root FAKE_APT_LOG=$work/apt.log
mkdir -p "$TAV_PACKAGE_ROOT/var/lib/dpkg" "$TAV_PACKAGE_ROOT/var/lib/apt/lists" "$work/scripts"
# The script reads its package lists beside itself.
cp "$setup" "$work/scripts/setup.sh"
package=tav-absent-package-of-the-lock-test
echo "$package" >"$work/scripts/packages-lock.txt"

holder_pid=
release() {
    [[ -n "$holder_pid" ]] || return 0
    kill "$holder_pid"
    wait "$holder_pid" 2>/dev/null
    holder_pid=
}
trap 'release; rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Whether the file gets a line matching the pattern within the seconds (and while the process, if given, runs).
appears() {
    local deadline=$((SECONDS + $3))
    until grep -q -e "$1" "$2" 2>/dev/null; do
        [[ $SECONDS -lt $deadline ]] || return 1
        [[ -z "${4:-}" ]] || kill -0 "$4" 2>/dev/null || grep -q -e "$1" "$2" || return 1
        sleep 0.1
    done
}

# Holds the lock file until release; returns once it is held.
hold() {
    rm -f "$work/held"
    "$TAV_POSIX_LOCK" hold "$TAV_PACKAGE_ROOT/$1" >"$work/held" &
    holder_pid=$!
    appears held "$work/held" 30 || fail "the holder of $1 did not take it"
}

# Called before each run, in the foreground: a run in the background must not find the last one's output.
clear_outputs() {
    : >"$FAKE_APT_LOG"
    : >"$work/out"
    : >"$work/err"
}

run_setup() {
    bash "$work/scripts/setup.sh" lock >"$work/out" 2>"$work/err"
}

# Nothing holds a lock: nothing is said about waiting.
clear_outputs
run_setup || fail "free locks: the set-up failed: $(cat "$work/err")"
grep -q "^install .*$package" "$FAKE_APT_LOG" || fail "free locks: nothing was installed"
! grep -q Waiting "$work/out" || fail "free locks: it said it was waiting"

# lock held                   how the holder ends
cases=(
    "var/lib/dpkg/lock-frontend released-while-waiting"
    "var/lib/apt/lists/lock     released-while-waiting"
    "var/lib/dpkg/lock-frontend outlasts-the-bound"
    "var/lib/apt/lists/lock     outlasts-the-bound"
)
for entry in "${cases[@]}"; do
    read -r lock ending <<<"$entry"
    what="$lock, $ending"
    hold "$lock"
    clear_outputs
    if [[ $ending == released-while-waiting ]]; then
        TAV_PACKAGE_LOCK_WAIT=120 run_setup &
        setup_pid=$!
        appears Waiting "$work/out" 60 "$setup_pid" || fail "$what: it did not say it was waiting"
        grep -q "^install" "$FAKE_APT_LOG" && fail "$what: it installed while the lock was held"
        pid=$holder_pid
        release
        wait "$setup_pid" || fail "$what: the set-up failed: $(cat "$work/err")"
        [[ $(grep -c Waiting "$work/out") -eq 1 ]] || fail "$what: not said once: $(cat "$work/out")"
        grep -q "(pid $pid)" "$work/out" || fail "$what: the holder is not named: $(cat "$work/out")"
        grep -q "^install .*$package" "$FAKE_APT_LOG" || fail "$what: nothing was installed"
    else
        TAV_PACKAGE_LOCK_WAIT=2 run_setup && fail "$what: the set-up did not fail"
        [[ $(wc -l <"$work/err") -eq 1 ]] || fail "$what: not one line: $(cat "$work/err")"
        grep -q "tav_posix_lock hold $TAV_PACKAGE_ROOT/$lock (pid $holder_pid)" "$work/err" ||
            fail "$what: the holder is not named: $(cat "$work/err")"
        grep -q "^install" "$FAKE_APT_LOG" && fail "$what: it installed while the lock was held"
        release
    fi
done

[[ $failures -eq 0 ]] && echo "PASS: the set-up waits for a held package lock and names the holder"
exit $((failures > 0))
