# Sourced by the session scripts.
# poll SECONDS COMMAND...: true once COMMAND succeeds, false when it has not within SECONDS.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    while ((SECONDS < deadline)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}
