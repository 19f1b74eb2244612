#!/usr/bin/env bash
# Inside a Debian 12 or 13 root of tests/wayland/desktops.sh, as root: a system bus, then as the
# root's unprivileged user a session bus with the accessibility bus on, one desktop headless with
# xdg-desktop-portal and its backend, then the command:
#   portal_session.sh gnome|kwin PROGRAM COMMAND [ARGUMENT...]
# PROGRAM is installed in the session as the package installs it (on the PATH, with its desktop
# file), since the portal knows an application only by a desktop file whose program it finds.
# Logs go to /share (the compositor's, the portal's, the bus's).
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
. "$here/../e2e/harness_lib.sh"

if [ "$(id -u)" -eq 0 ]; then
    # gnome-shell's power and session indicators want a system bus.
    mkdir -p /run/dbus
    dbus-daemon --system --fork --nopidfile
    exec setpriv --reuid=1000 --regid=1000 --init-groups --reset-env -- /usr/bin/env \
        PATH=/usr/bin:/bin LANG=C.UTF-8 "$0" "$@"
fi

desktop=$1
program=$2
shift 2
# A home of the run's own, so that each run starts as a first run (no stored restore token).
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-test
mkdir -p "$HOME/.local/share/applications" "$HOME/.local/bin" "$XDG_RUNTIME_DIR"
cp /src/packaging/com.tolka.tervala.desktop "$HOME/.local/share/applications/"
ln -sf "$program" "$HOME/.local/bin/tervala"
export PATH=$HOME/.local/bin:$PATH
chmod 700 "$XDG_RUNTIME_DIR"
export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export GSK_RENDERER=cairo LIBGL_ALWAYS_SOFTWARE=1 TERVALA_DESKTOP=$desktop
export TERVALA_COMPOSITOR_LOG=/share/compositor.log PYTHONUNBUFFERED=1

# Builds the harness's fake-input keyboard for KWin 5.27 into the session's runtime folder.
fake_input_keyboard() {
    local protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
    wayland-scanner client-header "$protocol" "$XDG_RUNTIME_DIR/fake-input-client-protocol.h"
    wayland-scanner private-code "$protocol" "$XDG_RUNTIME_DIR/fake-input-protocol.c"
    cc -O1 -I"$XDG_RUNTIME_DIR" -o "$XDG_RUNTIME_DIR/fake_input_keys" "$here/fake_input_keys.c" \
        "$XDG_RUNTIME_DIR/fake-input-protocol.c" -lwayland-client
    export TERVALA_FAKE_INPUT_KEYS=$XDG_RUNTIME_DIR/fake_input_keys
}

session() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled "<true>" >/dev/null
    local started=()
    # A part that already ended must not change the run's status.
    trap 'for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
        wait 2>/dev/null || true' EXIT
    case $desktop in
        gnome)
            export XDG_CURRENT_DESKTOP=GNOME
            gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
                --wayland-display="$WAYLAND_DISPLAY" >/share/compositor.log 2>&1 &
            started+=($!)
            ;;
        kwin)
            local version
            version=$(kwin_wayland --version | awk '{print $2}')
            export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=${version%%.*}
            if [ "$KDE_SESSION_VERSION" = 5 ]; then
                # KWin 5.27 has no EIS: the harness's keyboard is its fake input.
                fake_input_keyboard
            fi
            # KDE's RemoteDesktop portal asks for KWin's screen cast, which needs PipeWire.
            pipewire >/share/pipewire.log 2>&1 &
            started+=($!)
            wireplumber >/share/wireplumber.log 2>&1 &
            started+=($!)
            # In a bare root KWin grants no restricted global by desktop file; the portal's
            # backend needs the screen cast one.
            KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 kwin_wayland --virtual --width 1280 --height 800 \
                --socket "$WAYLAND_DISPLAY" --no-lockscreen >/share/compositor.log 2>&1 &
            started+=($!)
            ;;
        *) echo "portal_session: no such desktop: $desktop" >&2; exit 2 ;;
    esac
    if ! wait_for 150 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
        cat /share/compositor.log >&2
        exit 1
    fi
    # The portal and its backends are started by the bus, in this session.
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
        XDG_RUNTIME_DIR
    /usr/libexec/xdg-desktop-portal -r >/share/portal.log 2>&1 &
    started+=($!)
    wait_for 100 gdbus introspect --session --dest org.freedesktop.portal.Desktop \
        --object-path /org/freedesktop/portal/desktop
    local status=0
    "$@" 2>&4 || status=$?
    exit $status
}

if [ "${TERVALA_SESSION_STAGE:-}" = bus ]; then
    session "$@"
fi
TERVALA_SESSION_STAGE=bus exec dbus-run-session -- "$0" "$desktop" "$program" "$@" \
    4>&2 2>/share/bus.log
