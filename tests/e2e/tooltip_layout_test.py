"""The status item's tool tip after a layout change, with its menu and the settings window
closed: `tervala desktop` under tests/e2e/harness.sh.

    harness.sh /usr/bin/python3 tests/e2e/tooltip_layout_test.py build/debug/tervala

The quick shortcut is Ctrl+Alt at the US layout's K; once the keyboard is switched to Dvorak
(setxkbmap, as a desktop's layout switch does) the tool tip names the key by what it types
there, T, without the menu being opened."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Gio, GLib = required(Gio=None, GLib=None)
from desktop_run import MODEL, SETTINGS_TITLE, check, stopped, verdict, visible_window  # noqa: E402
from sni_watcher import Watcher, run_until  # noqa: E402

PROGRAM = sys.argv[1]
CONTROL_OPTION_K = '{"keyCode":40,"modifiers":6144}'


def defaults(*arguments):
    subprocess.run([PROGRAM, "defaults", "write", *arguments], check=True)


def main():
    if subprocess.run(["sh", "-c", "command -v setxkbmap"], capture_output=True).returncode:
        print("skipped: setxkbmap is not installed (x11-xkb-utils)")
        return 77
    # Launched before, with the pack there and accessibility on: no settings window opens.
    defaults("--bool", "didFirstLaunch", "true")
    defaults("modelFolder", MODEL)
    defaults("--data", "shortcut", CONTROL_OPTION_K)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    watcher = Watcher(bus)
    check("the tests' own watcher owns its name", run_until(lambda: watcher.owned, 5))
    program = subprocess.Popen([PROGRAM, "desktop"])
    try:
        if not check("the status item registers", run_until(lambda: watcher.items, 20)):
            return verdict()
        service, path = watcher.items[0]

        def tooltip():
            (value,) = bus.call_sync(
                service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")),
                GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()
            return value[2]

        check("the tool tip names the shortcut in the US layout",
              run_until(lambda: "Ctrl+Alt+K 빠른 번역" in tooltip(), 10), tooltip())
        check("no settings window is open", visible_window(SETTINGS_TITLE) is None)
        try:
            subprocess.run(["setxkbmap", "-layout", "us", "-variant", "dvorak"], check=True)
            check("after the switch to Dvorak it names what the key types there",
                  run_until(lambda: "Ctrl+Alt+T 빠른 번역" in tooltip(), 5), tooltip())
        finally:
            subprocess.run(["setxkbmap", "-layout", "us"], check=False)
        check("and the US layout's name once it is back",
              run_until(lambda: "Ctrl+Alt+K 빠른 번역" in tooltip(), 5), tooltip())
    finally:
        stopped(program)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
