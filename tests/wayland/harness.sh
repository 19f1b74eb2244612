#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop and tears it down afterwards:
#   tests/wayland/harness.sh COMMAND [ARGUMENT...]
# The desktop is headless sway (pixman, one 1280x800 output, no XWayland) with a private runtime
# folder, HOME and XDG folders, a session bus with the accessibility bus switched on, and a
# harness keyboard (a waiting wtype) so that the seat has one and fields get the focus. With
# TERVALA_HARNESS_COMPOSITOR=weston it is headless weston instead, a compositor with none of
# wlroots' protocols and no seat. sway refuses to run as root, so as root the desktop runs as an
# unprivileged user of a private user namespace, which changes nothing of the host's accounts.
# Exits with the command's status, or 77 (skipped) when a part of the desktop is not installed.
set -euo pipefail

# Listing a suite's tests needs no desktop: ctest asks for the list through the harness too.
for argument in "$@"; do
    [ "$argument" = --gtest_list_tests ] && exec "$@"
done

# The desktop's own libraries leak at exit under the leak checker; those leaks are not ours.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(dirname "$(dirname "$(readlink -f "$0")")")/e2e/lsan.supp}

compositor=${TERVALA_HARNESS_COMPOSITOR:-sway}
case $compositor in
    sway) tools=(sway swaymsg wtype wl-paste grim) ;;
    weston) tools=(weston) ;;
    *) echo "harness: no such compositor: $compositor" >&2; exit 2 ;;
esac
. "$(dirname "$(readlink -f "$0")")/../e2e/harness_lib.sh"
require_tools "${tools[@]}" dbus-run-session gdbus

# The compositor is there once its socket is; its log is in the harness's folder.
wait_for_socket() {
    if ! wait_for 100 sh -c 'ls "$XDG_RUNTIME_DIR" | grep -qE "^wayland-[0-9]+$"'; then
        cat "$TERVALA_HARNESS_ROOT/compositor.log" >&2
        exit 1
    fi
    WAYLAND_DISPLAY=$(ls "$XDG_RUNTIME_DIR" | grep -E "^wayland-[0-9]+$" | head -1)
    export WAYLAND_DISPLAY
}

start_sway() {
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$TERVALA_HARNESS_ROOT/sway.conf" >"$TERVALA_HARNESS_ROOT/compositor.log" 2>&1 &
    server=$!
    wait_for_socket
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -1)
    export SWAYSOCK
    wait_for 100 swaymsg -t get_version
    # The seat's keyboard while the test runs: it presses nothing until it ends.
    wtype -s 3600000 -k Shift_L &
    keyboard=$!
    wait_for 50 sh -c 'swaymsg -t get_inputs | grep -q keyboard'
}

start_weston() {
    weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 \
        --socket=wayland-1 --idle-time=0 >"$TERVALA_HARNESS_ROOT/compositor.log" 2>&1 &
    server=$!
    wait_for_socket
}

# Inside the session bus: the accessibility bus, the compositor, then the command.
session() {
    switch_accessibility_on
    server=
    keyboard=
    trap '[ -n "$keyboard" ] && kill "$keyboard" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null || true' EXIT
    "start_$compositor"
    unset TERVALA_HARNESS_STAGE TERVALA_HARNESS_COMPOSITOR
    local status=0
    "$@" 2>&4 || status=$?
    exit $status
}

if [ "${TERVALA_HARNESS_STAGE:-}" = session ]; then
    session "$@"
fi

if [ "$(id -u)" -eq 0 ] && [ -z "${TERVALA_HARNESS_INSIDE:-}" ]; then
    if ! unshare --user --map-user=1000 --map-group=1000 true 2>/dev/null; then
        echo "skipped: as root, sway needs a private user namespace, which is not allowed here" >&2
        exit 77
    fi
    exec env TERVALA_HARNESS_INSIDE=1 unshare --user --map-user=1000 --map-group=1000 -- "$0" "$@"
fi

root=$(mktemp -d -t tervala-wayland-XXXXXX)
chmod 700 "$root"
trap 'rm -rf "$root"' EXIT

export HOME=$root/home XDG_RUNTIME_DIR=$root/run XDG_CONFIG_HOME=$root/config
export XDG_CACHE_HOME=$root/cache XDG_DATA_HOME=$root/data
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export LANG=C.UTF-8 QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=$compositor QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ACCESSIBILITY_ENABLED=1
export GSK_RENDERER=cairo LIBGL_ALWAYS_SOFTWARE=1
unset NO_AT_BRIDGE GTK_MODULES DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
unset SWAYSOCK

printf 'output HEADLESS-1 resolution 1280x800\nxwayland disable\n' >"$root/sway.conf"

export TERVALA_HARNESS_ROOT=$root
TERVALA_HARNESS_STAGE=session dbus-run-session -- "$0" "$@" 4>&2 2>"$root/bus.log"
