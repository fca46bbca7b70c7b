#!/usr/bin/env bash
# Runs every benchmark executable of a build tree, one after the other.
set -euo pipefail
dir=${1:-build/bench}
mapfile -t benches < <(find "$dir/bench" -type f -executable -name 'bench_*' 2>/dev/null | sort)
[[ ${#benches[@]} -gt 0 ]] || { echo "no benchmarks built"; exit 0; }
here=$(cd "$(dirname "$0")" && pwd)
for b in "${benches[@]}"; do
    echo "== $(basename "$b")"
    if [[ $(basename "$b") == bench_desktop_* ]]; then
        # The application itself, in the whole headless desktop with a tray.
        "$here/../tests/support/headless-desktop.sh" --tray "$b"
        continue
    fi
    # A private D-Bus session with a real keyring, so the keychain benchmarks measure the real thing, and a
    # private sound server with a silent speaker for the speech benchmarks.
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$here/../tests/support/headless-desktop.sh" --keyring-only \
        "$here/../tests/support/fake-audio.sh" "$b" --benchmark_min_time=0.5
done
