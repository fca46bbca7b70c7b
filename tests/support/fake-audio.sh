#!/usr/bin/env bash
# Runs one command with a private PulseAudio server: a silent speaker (the null sink "fakespk", the default
# output) and a virtual microphone (the source "virtmic", the default input) that plays whatever is sent to
# the null sink "micfeed":
#   paplay --device=micfeed speech.wav     # the microphone hears it, in real time
#   parec --device=fakespk.monitor         # what the application played
# The server lives in a fresh XDG_RUNTIME_DIR, so nothing reaches a desktop's own sound server.
#   fake-audio.sh COMMAND [ARGS...]
set -u
[[ $# -gt 0 ]] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }


runtime=$(mktemp -d /tmp/tav-audio.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime/pulse
unset PULSE_SERVER
config=$runtime/fake-audio.pa
cat >"$config" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=fakespk
set-default-sink fakespk
load-module module-null-sink sink_name=micfeed
load-module module-virtual-source source_name=virtmic master=micfeed.monitor
set-default-source virtmic
PA

cleanup() {
    pulseaudio --kill >/dev/null 2>&1
    rm -rf "$runtime"
}
trap cleanup EXIT
trap "exit 143" TERM INT

# -n: no default configuration; the server never exits by itself while the command runs. Daemonized,
# it returns once the server has loaded its modules and takes connections.
if ! pulseaudio -n -F "$config" --daemonize=yes --exit-idle-time=-1 --log-target=stderr >/dev/null 2>&1; then
    echo "fake-audio: pulseaudio did not start" >&2
    exit 1
fi
pactl info >/dev/null 2>&1 || { echo "fake-audio: pulseaudio did not answer" >&2; exit 1; }

"$@"
