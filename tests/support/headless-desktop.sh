#!/usr/bin/env bash
# Runs one command inside a private headless desktop and tears it all down afterwards:
# a private D-Bus session, Xvfb on a free display, the AT-SPI bus (enabled), openbox and an
# unlocked gnome-keyring. With --keyring-only just the D-Bus session and the keyring.
# With --tray a tray host (trayer) is started too.
#   headless-desktop.sh [--keyring-only] [--tray] COMMAND [ARGS...]
set -u

keyring_only=0
tray=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --keyring-only) keyring_only=1; shift ;;
    --tray) tray=1; shift ;;
    *) break ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: $0 [--keyring-only] [--tray] COMMAND [ARGS...]" >&2; exit 2; }

if [[ -z "${TAV_DESKTOP_INNER:-}" ]]; then
    # HOME and XDG_RUNTIME_DIR must be private before D-Bus starts.
    root=$(mktemp -d /tmp/tav-desktop.XXXXXX)
    mkdir -p "$root/home" "$root/run"
    chmod 700 "$root/run"
    flags=()
    [[ $keyring_only -eq 1 ]] && flags+=(--keyring-only)
    [[ $tray -eq 1 ]] && flags+=(--tray)
    HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_CONFIG_HOME="$root/home/.config" \
        XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache" \
        TAV_DESKTOP_INNER=1 dbus-run-session -- "$0" "${flags[@]}" "$@"
    rc=$?
    rm -rf "$root"
    exit $rc
fi

here=$(cd "$(dirname "$0")" && pwd)
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
    export ASAN_OPTIONS="$ASAN_OPTIONS:suppressions=$here/asan-desktop.supp"
fi

# Every daemon and the command itself run in a process group of their own (setsid), so tearing down
# also ends what they started: the accessibility bus's own dbus-daemon and registry, applications a
# test launched and left behind.
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${pids[$i]}" 2>/dev/null || kill -TERM "${pids[$i]}" 2>/dev/null
    done
    sleep 0.2
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill -KILL -- "-${pids[$i]}" 2>/dev/null
    done
    wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 143" TERM INT

fail() {
    echo "headless-desktop: $1 did not come up" >&2
    exit 1
}

# ready_line FIFO SECONDS: the first line a daemon writes to the fifo once it is ready, within the time
# (a loaded 2-core CI machine is slow; an idle one takes well under a second); empty when it does not.
# Opened read-write, the fifo never blocks the open itself, whatever the daemon does.
ready_line() {
    local fd line=
    exec {fd}<>"$1"
    read -r -t "$2" -u "$fd" line
    exec {fd}<&-
    echo "$line"
}

wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
}

# The keyring: a non-empty password creates and unlocks the "login" collection on a fresh HOME.
printf 'tavolinai-test' | setsid gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
pids+=($!)
gdbus wait --session --timeout 60 org.freedesktop.secrets >/dev/null || fail "gnome-keyring"

if [[ $keyring_only -eq 0 ]]; then
    # -noreset: by default the server resets whenever its last client leaves (our probes do), and a
    # client connecting during that reset is refused.
    # The server writes its display number once it takes connections.
    ready=$(mktemp -u /tmp/tav-ready.XXXXXX)
    mkfifo "$ready"
    setsid Xvfb -displayfd 1 -noreset -screen 0 1920x1080x24 -nolisten tcp 1<>"$ready" 2>/dev/null &
    pids+=($!)
    display=$(ready_line "$ready" 60)
    [[ -n $display ]] || fail "Xvfb"
    export DISPLAY=":$display"

    setsid /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    pids+=($!)
    gdbus wait --session --timeout 60 org.a11y.Bus >/dev/null || fail "the accessibility bus"
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null

    # Openbox runs its startup command once it manages the screen. Should it still give up on the
    # display, start it again.
    started=0
    for _ in 1 2 3; do
        setsid openbox --startup "sh -c 'echo up >$ready'" >/dev/null 2>&1 &
        wm=$!
        if [[ $(ready_line "$ready" 30) == up ]] && wm_ready; then
            pids+=($wm)
            started=1
            break
        fi
        kill -KILL -- "-$wm" 2>/dev/null
    done
    rm -f "$ready"
    [[ $started -eq 1 ]] || fail "openbox"

    if [[ $tray -eq 1 ]]; then
        setsid trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
        pids+=($!)
        # --sync: xdotool returns once the window exists.
        timeout 60 xdotool search --sync --class trayer >/dev/null || fail "trayer"
    fi
fi

setsid "$@" &
command_pid=$!
pids+=($command_pid)
wait $command_pid
exit $?
