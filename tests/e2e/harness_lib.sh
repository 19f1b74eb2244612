# What the private desktops of the tests share (tests/e2e/harness.sh for X11,
# tests/wayland/harness.sh for Wayland); sourced, never run.

# Exits 77 (skipped), naming the first of the tools that is not installed.
require_tools() {
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "skipped: $tool is not installed (./run test installs it)" >&2
            exit 77
        fi
    done
}

# Polls a command until it succeeds or the deadline (in tenths of a second) passes.
wait_for() {
    local tenths=$1
    shift
    for ((i = 0; i < tenths; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "harness: gave up waiting for: $*" >&2
    return 1
}
