#!/usr/bin/env bash
# Runs a command inside a private headless desktop and tears it down afterwards:
#   tests/e2e/harness.sh COMMAND [ARGUMENT...]
# The desktop is an Xvfb screen of 1280x800, or $TERVALA_HARNESS_SCREEN (WIDTHxHEIGHTxDEPTH),
# its display number chosen by Xvfb, a session
# bus, openbox as window manager and the accessibility bus switched on, with a private
# temporary HOME and XDG folders. Exits with the command's status, or 77 (skipped) when a part
# of the desktop is not installed.
set -euo pipefail

# Listing a suite's tests needs no desktop: ctest asks for the list through the harness too.
for argument in "$@"; do
    [ "$argument" = --gtest_list_tests ] && exec "$@"
done

# The desktop's own libraries leak at exit under the leak checker; those leaks are not ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(dirname "$(readlink -f "$0")")/lsan.supp}

. "$(dirname "$(readlink -f "$0")")/harness_lib.sh"
require_tools Xvfb dbus-run-session openbox xprop gdbus

root=$(mktemp -d -t tervala-desktop-XXXXXX)
chmod 700 "$root"
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config
export XDG_CACHE_HOME=$root/cache XDG_DATA_HOME=$root/data
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ACCESSIBILITY_ENABLED=1
unset NO_AT_BRIDGE GTK_MODULES WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

# Xvfb picks a free display and writes its number to the pipe once it accepts clients.
mkfifo "$root/display"
Xvfb -displayfd 3 -screen 0 "${TERVALA_HARNESS_SCREEN:-1280x800x24}" -nolisten tcp -noreset 3>"$root/display" \
    >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
if ! read -r -t 10 number <"$root/display"; then
    echo "harness: Xvfb did not start" >&2
    cat "$root/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$number

# Inside the session bus: the window manager, the accessibility bus, then the command.
export TERVALA_HARNESS_ROOT=$root
dbus-run-session -- bash -c '
    set -euo pipefail
    openbox --sm-disable >"$TERVALA_HARNESS_ROOT/openbox.log" 2>&1 &
    wm=$!
    trap "kill $wm 2>/dev/null; wait $wm 2>/dev/null || true" EXIT
    '"$(declare -f wait_for switch_accessibility_on)"'
    wait_for 100 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q \"window id\""
    switch_accessibility_on
    status=0
    "$@" 2>&4 || status=$?
    exit $status
' harness "$@" 4>&2 2>"$root/bus.log"
