#!/usr/bin/env bash
# The program on the desktops of Debian 12 and 13, each headless in a Debian root made once with
# mmdebstrap and kept under build/roots/:
#   tests/wayland/desktops.sh PROGRAM BUILD_PACKAGE...
# Debian 12's KWin 5.27 and mutter 43: the program built here reaches the compositor through a
# shared socket, and each must be told apart by what it offers (KWin gives the clipboard and the
# layer shell but no virtual keyboard, mutter none of the three); then it runs the quick presses
# inside each root through the portals, on KWin 5.27 and GNOME Shell 43.
# Debian 13's GNOME 48 and Plasma 6.3: the program is built inside the root (BUILD_PACKAGE are
# this machine's build packages; the root has them under trixie's names) and runs the quick
# presses there through the portals, each desktop in a session of its own.
# Needs root (the roots and their private mount and pid namespaces); exits 77 where it cannot
# have them.
set -euo pipefail
program=$(readlink -f "$1")
shift
build_packages=("$@")
here=$(dirname "$(readlink -f "$0")")
. "$here/roots.sh"
if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null ||
    ! unshare --mount --pid --fork true 2>/dev/null; then
    echo "skipped: the desktops' roots need root, mmdebstrap and private namespaces" \
        "(./run test-desktops installs mmdebstrap)" >&2
    exit 77
fi

# compositor name -> its packages, the command that starts it headless, what it lacks. Each root
# also has the program's build packages (for their run-time libraries: the program built here
# runs inside it), the portal with the desktop's backend, the accessibility bus and the fields'
# toolkits. KWin's has Qt 5's Wayland plugin (KDE's portal on 5.27 is a Qt 5 program), PipeWire
# (KDE's RemoteDesktop portal wants KWin's screen cast), the shortcuts daemon and the fake-input
# protocol for the harness's keyboard; mutter's has gnome-shell and gjs, which runs the shell's
# notification service.
bookworm_desktop_packages=(dbus dbus-bin dbus-daemon libglib2.0-bin procps python3-gi
    gir1.2-gtk-4.0 gir1.2-atspi-2.0 at-spi2-core qt6-wayland wl-clipboard fonts-dejavu-core
    libgl1-mesa-dri libegl-mesa0 libgles2 xdg-desktop-portal)
declare -A packages=(
    [kwin]="kwin-wayland kwin-common xdg-desktop-portal-kde qtwayland5 libkf5globalaccel-bin
        plasma-workspace pipewire pipewire-bin wireplumber plasma-wayland-protocols"
    [mutter]="mutter gnome-shell gjs xdg-desktop-portal-gnome")
declare -A commands=(
    [kwin]="kwin_wayland --virtual --width 1280 --height 800 --socket wayland-test --no-lockscreen"
    [mutter]="dbus-run-session -- mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display=wayland-test")
declare -A lacks=(
    [kwin]="zwp_virtual_keyboard_manager_v1"
    [mutter]="zwlr_data_control_manager_v1 zwlr_layer_shell_v1")

status=0
for name in kwin mutter; do
    make_root "$name" bookworm "${build_packages[@]}" "${bookworm_desktop_packages[@]}" \
        ${packages[$name]}
    share=$(mktemp -d -t tervala-desktops-XXXXXX)
    # The compositor's user reaches its runtime folder through it.
    chmod 755 "$share"
    mkdir -p "$share/run" "$share/home"
    chmod 700 "$share/run"
    chown 1000:1000 "$share/run"
    mkdir -p "$roots/$name/share"
    unshare --mount --pid --fork --kill-child -- bash -c '
        root=$1; share=$2; shift 2
        mount --make-rprivate /
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --rbind /sys "$root/sys"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount --bind "$share" "$root/share"
        exec chroot "$root" setpriv --reuid=1000 --regid=1000 --clear-groups env -i \
            PATH=/usr/bin:/bin HOME=/home/desktop XDG_RUNTIME_DIR=/share/run "$@"
    ' compositor "$roots/$name" "$share" ${commands[$name]} >"$share/compositor.log" 2>&1 &
    compositor=$!
    for ((i = 0; i < 100; i++)); do
        [ -S "$share/run/wayland-test" ] && break
        sleep 0.1
    done
    echo "== $name"
    result=0
    XDG_RUNTIME_DIR=$share/home HOME=$share/home XDG_CONFIG_HOME=$share/home/.config \
        WAYLAND_DISPLAY=$share/run/wayland-test QT_QPA_PLATFORM=wayland \
        dbus-run-session -- /usr/bin/python3 "$here/missing_protocols_test.py" "$program" \
        ${lacks[$name]} || result=$?
    [ $result -eq 0 ] || { status=1; cat "$share/compositor.log" >&2; }
    # The compositor is the first process of its pid namespace, which ends with it; it changed
    # its user, so it is not told when unshare goes.
    kill -9 $(cat "/proc/$compositor/task/$compositor/children" 2>/dev/null) 2>/dev/null || true
    wait "$compositor" 2>/dev/null || true
    rm -rf "$share"
done

# Debian 12 with its portals: the program built here (the roots have its libraries) runs the
# quick presses inside each root, on KWin 5.27 and on GNOME Shell 43.
build=$(dirname "$program")
for name in kwin mutter; do
    desktop=$([ "$name" = kwin ] && echo kwin || echo gnome)
    echo "== $desktop (Debian 12)"
    share=$(mktemp -d -t tervala-desktops-XXXXXX)
    chmod 777 "$share"
    cp "$program" "$build/tests/tervala_qt_field" \
        "$build/tests/wayland/tervala_wayland_clipboard_owner" "$share/"
    started=$SECONDS
    result=0
    in_root "$roots/$name" "$share" /src/tests/wayland/portal_session.sh "$desktop" \
        /share/tervala /usr/bin/python3 /src/tests/wayland/quick_translation_test.py /share/tervala \
        /share/tervala_qt_field /share/tervala_wayland_clipboard_owner || result=$?
    echo "$desktop: $((SECONDS - started)) s"
    [ $result -eq 0 ] || { status=1; tail -n 30 "$share/compositor.log" "$share/bus.log" >&2; }
    rm -rf "$share"
done

# Debian 13: trixie's libsentencepiece-dev leaves out the protobuf its pkg-config file requires.
trixie_build_packages=("${build_packages[@]}" libprotobuf-dev)
# The two desktops with their portals, the accessibility bus, PipeWire (which KDE's
# RemoteDesktop portal wants through KWin's screen cast), GNOME Settings' shortcut dialog, the
# fields' toolkits, libei for the harness's keyboard on Plasma, and IBus with Hangul.
trixie_desktop_packages=(dbus dbus-bin dbus-daemon libglib2.0-bin procps python3-gi
    gir1.2-gtk-4.0 gir1.2-atspi-2.0 at-spi2-core qt6-wayland wl-clipboard fonts-dejavu-core
    libgl1-mesa-dri libegl-mesa0 libgles2 gnome-shell mutter xdg-desktop-portal
    xdg-desktop-portal-gnome gnome-control-center kwin-wayland kwin-common kglobalacceld
    xdg-desktop-portal-kde plasma-workspace pipewire pipewire-bin wireplumber libei-dev ibus
    ibus-hangul ibus-gtk4)
trixie=$roots/trixie
make_root trixie trixie "${trixie_build_packages[@]}" "${trixie_desktop_packages[@]}"
share=$(mktemp -d -t tervala-desktops-XXXXXX)
chmod 777 "$share"
echo "== building in the Debian 13 root"
started=$SECONDS
# The root's own build folder, made again with the root.
in_root "$trixie" "$share" bash -c 'cd /src && cmake --preset release -B /build \
    -DTERVALA_BUILD_TESTS=ON >/share/configure.log &&
    cmake --build /build -j4 --target tervala tervala_qt_field tervala_wayland_clipboard_owner' \
    >"$share/build.log" 2>&1 || { tail -n 40 "$share/build.log" >&2; exit 1; }
echo "built in $((SECONDS - started)) s"
for desktop in gnome kwin; do
    echo "== $desktop (Debian 13)"
    started=$SECONDS
    result=0
    in_root "$trixie" "$share" /src/tests/wayland/portal_session.sh "$desktop" /build/tervala /usr/bin/python3 \
        /src/tests/wayland/quick_translation_test.py /build/tervala /build/tests/tervala_qt_field \
        /build/tests/wayland/tervala_wayland_clipboard_owner || result=$?
    echo "$desktop: $((SECONDS - started)) s"
    [ $result -eq 0 ] || { status=1; tail -n 30 "$share/compositor.log" "$share/bus.log" >&2; }
done
rm -rf "$share"
exit $status
