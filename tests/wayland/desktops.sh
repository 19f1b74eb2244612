#!/usr/bin/env bash
# The program on the compositors of Debian 12's own desktops, KWin 5.27 (Plasma) and mutter 43
# (GNOME), each headless in a Debian root of its own made once with mmdebstrap and kept under
# build/roots/; the program runs on this machine and reaches the compositor through a shared
# socket. Each must be told apart by what it offers: KWin gives the clipboard and the layer shell
# but no virtual keyboard, mutter none of the three.
#   tests/wayland/desktops.sh PROGRAM
# Needs root (the roots and their private mount and pid namespaces); exits 77 where it cannot
# have them.
set -euo pipefail
program=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")
roots=$(dirname "$(dirname "$here")")/build/roots
if [ "$(id -u)" -ne 0 ] || ! command -v mmdebstrap >/dev/null; then
    echo "skipped: the desktops' roots need root and mmdebstrap (./run test-desktops installs it)" >&2
    exit 77
fi

# compositor name -> its packages, the command that starts it headless, what it lacks
declare -A packages=(
    [kwin]="kwin-wayland,kwin-common"
    [mutter]="mutter")
declare -A commands=(
    [kwin]="kwin_wayland --virtual --width 1280 --height 800 --socket wayland-test --no-lockscreen"
    [mutter]="dbus-run-session -- mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 --wayland-display=wayland-test")
declare -A lacks=(
    [kwin]="zwp_virtual_keyboard_manager_v1"
    [mutter]="zwlr_data_control_manager_v1 zwlr_layer_shell_v1")

# A root is made once; a half-made one is made again.
make_root() {
    local name=$1 root=$roots/$1
    [ -f "$root/.made" ] && return 0
    rm -rf "$root"
    mkdir -p "$roots"
    local mirror
    mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    mmdebstrap --quiet --variant=apt --include="dbus,dbus-bin,${packages[$name]}" bookworm "$root" \
        "deb ${mirror:-http://deb.debian.org/debian} bookworm main"
    chroot "$root" useradd -m -u 1000 -s /bin/bash desktop
    # kwin_wayland carries a file capability that a container's bounding set may lack.
    if [ -f "$root/usr/bin/kwin_wayland" ]; then
        python3 -c 'import os, sys; os.removexattr(sys.argv[1], "security.capability")' \
            "$root/usr/bin/kwin_wayland" 2>/dev/null || true
    fi
    touch "$root/.made"
}

status=0
for name in kwin mutter; do
    make_root "$name"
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
exit $status
