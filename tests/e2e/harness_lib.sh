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

# Inside the session bus: switching accessibility on starts its bus, which is there once it
# gives its address.
switch_accessibility_on() {
    if gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" \
        >/dev/null 2>&1; then
        wait_for 50 gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
            --method org.a11y.Bus.GetAddress
    else
        echo "harness: no accessibility bus" >&2
    fi
}
