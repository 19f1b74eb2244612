# The Debian roots of tests/wayland/desktops.sh: made once with mmdebstrap under build/roots/ and
# run in private mount and pid namespaces, so that every mount and process goes with the run;
# sourced, never run.

roots=$(dirname "$(dirname "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")")")/build/roots

# make_root NAME SUITE PACKAGE...: the root, made again when half made or when its package list
# changed (the list it was made from is its stamp).
make_root() {
    local name=$1 suite=$2 root=$roots/$1
    shift 2
    local wanted
    wanted=$(printf '%s\n' "$@" | sort -u)
    [ -f "$root/.made" ] && [ "$(cat "$root/.made")" = "$wanted" ] && return 0
    rm -rf "$root"
    mkdir -p "$roots"
    local mirror started=$SECONDS
    mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    echo "making the $suite root $root (once)"
    mmdebstrap --quiet --variant=apt --include="$(echo $wanted | tr ' ' ,)" "$suite" "$root" \
        "deb ${mirror:-http://deb.debian.org/debian} $suite main"
    chroot "$root" useradd -m -u 1000 -s /bin/bash desktop
    # kwin_wayland carries a file capability that a container's bounding set may lack.
    if [ -f "$root/usr/bin/kwin_wayland" ]; then
        python3 -c 'import os, sys; os.removexattr(sys.argv[1], "security.capability")' \
            "$root/usr/bin/kwin_wayland" 2>/dev/null || true
    fi
    echo "$wanted" >"$root/.made"
    echo "made the $suite root in $((SECONDS - started)) s"
}

# in_root ROOT SHARE COMMAND...: the command as root inside the root, with SHARE bound at /share,
# the source tree at /src, and a /tmp and /run of its own.
in_root() {
    local source
    source=$(dirname "$roots")/..
    unshare --mount --pid --fork --kill-child -- bash -c '
        root=$1; share=$2; source=$3; shift 3
        mount --make-rprivate /
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount --rbind /sys "$root/sys"
        mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
        mount -t tmpfs -o mode=755 tmpfs "$root/run"
        mkdir -p "$root/share" "$root/src"
        mount --bind "$share" "$root/share"
        mount --bind "$source" "$root/src"
        exec chroot "$root" "$@"
    ' in_root "$1" "$2" "$(readlink -f "$source")" "${@:3}"
}
