#!/usr/bin/env bash
# Tries the package as a user on a fresh Debian 12 would: a clean minimal root, the package
# installed with only what it declares (no recommends), its commands run as a plain user, the
# real program started on a headless X display, and the package purged again.
#   packaging/try-in-clean-root.sh build/package/tervala_*.deb tests/mt/data/tiny
# Needs root, mmdebstrap and Xvfb on this machine; the root lives in a temporary folder that is
# removed at the end.
set -euo pipefail

deb=$(realpath "$1")
model=$(realpath "$2")
root=$(mktemp -d /tmp/tervala-root.XXXXXX)
display_number=$((90 + RANDOM % 400))
xvfb_pid=

cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    local mounted=0
    for mount in "$root/tmp/.X11-unix" "$root/proc"; do
        mountpoint -q "$mount" && { umount "$mount" || mounted=1; }
    done
    # The X sockets are this machine's own: never remove through a mount still in place.
    if [ "$mounted" -eq 0 ]; then
        rm -rf --one-file-system "$root"
    else
        echo "clean root: $root is still mounted and was left in place" >&2
    fi
}
trap cleanup EXIT

step() { echo "clean root: $*"; }
inside() { chroot "$root" "$@"; }
# As the plain user, in their home, as a desktop session would start it.
as_user() {
    chroot --userspec=user:user "$root" env -i HOME=/home/user USER=user PATH=/usr/bin:/bin \
        LANG=C.UTF-8 "$@"
}

started=$SECONDS
step "making a minimal Debian 12 in $root"
mmdebstrap --variant=minbase --quiet bookworm "$root" http://deb.debian.org/debian
mount -t proc proc "$root/proc"
inside useradd --create-home user
cp "$deb" "$root/tmp/tervala.deb"
cp -r "$model" "$root/tmp/model"
chmod -R a+rX "$root/tmp/model"

step "installing $(basename "$deb") with only its declared dependencies"
inside apt-get update -qq
DEBIAN_FRONTEND=noninteractive inside apt-get install -y -qq --no-install-recommends \
    /tmp/tervala.deb >"$root/tmp/install.log" 2>&1 || { cat "$root/tmp/install.log"; exit 1; }

for file in /usr/share/applications/com.tolka.tervala.desktop \
    /usr/share/icons/hicolor/scalable/apps/com.tolka.tervala.svg /usr/share/man/man1/tervala.1.gz; do
    [ -f "$root$file" ] || { echo "the package did not install $file" >&2; exit 1; }
done
step "tervala --help"
as_user tervala --help >/dev/null
step "tervala pack status"
as_user tervala pack status
step "tervala translate --model-dir on the test model"
english=$(as_user tervala translate --model-dir /tmp/model "안녕하세요")
[ -n "$english" ] || { echo "translate printed nothing" >&2; exit 1; }
echo "  → $english"
step "tervala demo, the installed examples"
as_user tervala demo >/dev/null

step "tervala desktop on a headless X display"
Xvfb ":$display_number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$display_number" ] && break
    sleep 0.1
done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# Still running after five seconds is a start; an exit before then is a failure.
status=0
as_user env DISPLAY=":$display_number" timeout 5 tervala desktop >"$root/tmp/desktop.log" 2>&1 ||
    status=$?
if [ "$status" -ne 124 ]; then
    cat "$root/tmp/desktop.log" >&2
    echo "tervala desktop ended with status $status before five seconds" >&2
    exit 1
fi

step "purging the package"
DEBIAN_FRONTEND=noninteractive inside apt-get purge -y -qq tervala >"$root/tmp/purge.log" 2>&1 ||
    { cat "$root/tmp/purge.log"; exit 1; }
if inside dpkg-query -W -f='${Status}' tervala 2>/dev/null | grep -q installed ||
    [ -e "$root/usr/bin/tervala" ] || [ -e "$root/usr/share/tervala" ]; then
    echo "the purge left the package's files behind" >&2
    exit 1
fi
step "installed, used and purged in $((SECONDS - started)) s"
