"""The real program on a real X server: `tervala desktop` under tests/e2e/harness.sh.

    harness.sh /usr/bin/python3 tests/e2e/program_test.py build/debug/tervala

It checks what a person and a panel see: the status item registers with its tool tip and its
menu, a menu item chosen through the bus runs its action, the settings window comes up, a
second start hands over to the first, and the log lines have their rendered form; and that
without a session bus or a tray host the program says so and still runs."""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Gio, GLib = required(Gio=None, GLib=None)
from desktop_run import SETTINGS_TITLE, check, verdict, visible_window  # noqa: E402
from sni_watcher import Watcher, run_until  # noqa: E402

PROGRAM = sys.argv[1]
NAME = "온다라"
NOT_READY_TIP = NAME + " — 준비가 덜 되었습니다. 눌러서 설정을 마치십시오."
LOG_LINE = re.compile(r"^com\.tolka\.tervala app( error)?: \S")

def call(bus, service, path, interface, method, arguments, reply):
    return bus.call_sync(service, path, interface, method, arguments, GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()


def menu_entries(layout):
    """(id, label, enabled) of every entry of a dbusmenu layout, depth first."""
    entry_id, properties, children = layout
    entries = [(entry_id, properties.get("label", ""), properties.get("enabled", True))]
    for child in children:
        entries += menu_entries(child)
    return entries


def wait_for_window(title, shown, seconds=10):
    return run_until(lambda: (visible_window(title) is not None) == shown, seconds)


def set_accessibility(bus, enabled):
    call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
         GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", enabled))), "()")


def accessibility_enabled(bus):
    (value,) = call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                    "Get", GLib.Variant("(ss)", ("org.a11y.Status", "IsEnabled")), "(v)")
    return value


def without_bus_and_tray():
    """No session bus, hence no tray host either: clear log lines and a working program."""
    environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
    log = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")
    alone = subprocess.Popen([PROGRAM, "desktop"], stderr=log, env=environment)
    try:
        check("without a session bus the program still opens its settings",
              wait_for_window(SETTINGS_TITLE, True))
        check("and keeps running", alone.poll() is None, alone.poll())
    finally:
        alone.kill()
        alone.wait()
    log.seek(0)
    text = log.read()
    for expected in ["com.tolka.tervala app error: no session bus",
                     "com.tolka.tervala app error: no tray host on this desktop"]:
        check(f"the log says \"{expected}…\"", expected in text, text)
    check("the window is gone with the program", wait_for_window(SETTINGS_TITLE, False))


def without_display():
    """No display to run on: the program says so itself and ends, rather than Qt's abort."""
    environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    ended = subprocess.run([PROGRAM, "desktop"], capture_output=True, text=True,
                           env=environment, timeout=30)
    check("without a display the program ends with status 1", ended.returncode == 1,
          ended.returncode)
    check("and says that the display is missing",
          "tervala desktop: no display to run on" in ended.stderr and
          "reinstall" not in ended.stderr, ended.stderr)


def main():
    without_display()
    without_bus_and_tray()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    # The program starts as on a desktop where accessibility was never switched on.
    set_accessibility(bus, False)
    watcher = Watcher(bus)
    check("the tests' own watcher owns its name", run_until(lambda: watcher.owned, 5))

    log = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")
    first = subprocess.Popen([PROGRAM, "desktop"], stderr=log)
    try:
        run_program(bus, watcher, first, log)
    finally:
        if first.poll() is None:
            first.kill()
        first.wait()
    return verdict()


def run_program(bus, watcher, first, log):
    if not check("the status item registers with the watcher",
                 run_until(lambda: watcher.items, 10), "no registration"):
        return
    service, path = watcher.items[0]
    item = "org.kde.StatusNotifierItem"
    get = "org.freedesktop.DBus.Properties"
    (tooltip,) = call(bus, service, path, get, "Get", GLib.Variant("(ss)", (item, "ToolTip")),
                      "(v)")
    check("its tool tip says the setup is unfinished", NOT_READY_TIP in tooltip[2:], tooltip)
    (pixmaps,) = call(bus, service, path, get, "Get", GLib.Variant("(ss)", (item, "IconPixmap")),
                      "(v)")
    check("it shows an icon", len(pixmaps) > 0 and pixmaps[0][0] > 0, pixmaps)
    (menu,) = call(bus, service, path, get, "Get", GLib.Variant("(ss)", (item, "Menu")), "(v)")

    dbusmenu = "com.canonical.dbusmenu"
    call(bus, service, menu, dbusmenu, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")
    _, layout = call(bus, service, menu, dbusmenu, "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
    entries = menu_entries(layout)
    labels = [label for _, label, _ in entries]
    shortcut_lines = ["빠른 번역: Super+Alt+Space", "고품질 번역: Super+Alt+Shift+Space (꺼짐)"]
    for expected in ["⚠︎ 손쉬운 사용 권한 켜기…", "⚠︎ 영어 번역 언어팩 받기…", *shortcut_lines,
                     "설정 열기…", "로그인할 때 자동 실행", NAME + " 종료"]:
        check(f"the opened menu holds \"{expected}\"", expected in labels, labels)
    disabled = [label for _, label, enabled in entries if not enabled and label]
    check("the shortcut lines are shown but cannot be chosen",
          disabled == shortcut_lines, disabled)

    permission_id = next((entry_id for entry_id, label, _ in entries
                          if label == "⚠︎ 손쉬운 사용 권한 켜기…"), None)
    call(bus, service, menu, dbusmenu, "Event",
         GLib.Variant("(isvu)", (permission_id, "clicked", GLib.Variant("i", 0), 0)), "()")
    check("choosing the permission item switches accessibility on",
          run_until(lambda: accessibility_enabled(bus), 10))

    check("the first launch opens the settings window", wait_for_window(SETTINGS_TITLE, True))
    window = visible_window(SETTINGS_TITLE)
    if window:
        # As the close button does: the window manager asks the window to close.
        subprocess.run(["wmctrl", "-i", "-c", window], check=False)
    check("closing the settings window hides it", wait_for_window(SETTINGS_TITLE, False))

    second = subprocess.run([PROGRAM, "desktop"], capture_output=True, text=True, timeout=20)
    check("a second start ends at once", second.returncode == 0, second.returncode)
    check("a second start says it handed over",
          "com.tolka.tervala app: already running: handed over to the running program"
          in second.stderr.splitlines(), second.stderr)
    check("the first start then shows its settings again", wait_for_window(SETTINGS_TITLE, True))

    quit_id = next((entry_id for entry_id, label, _ in entries if label == NAME + " 종료"), None)
    call(bus, service, menu, dbusmenu, "Event",
         GLib.Variant("(isvu)", (quit_id, "clicked", GLib.Variant("i", 0), 0)), "()")
    check("choosing the quit item through the bus ends the program",
          run_until(lambda: first.poll() is not None, 10))
    check("it ends cleanly", first.poll() == 0, first.poll())

    log.seek(0)
    lines = [line.rstrip("\n") for line in log]
    ours = [line for line in lines if line.startswith("com.tolka.tervala")]
    check("every line of the program's log has the rendered form",
          ours and all(LOG_LINE.match(line) for line in ours), ours)
    for expected in ["com.tolka.tervala app: log to standard error (no journal here)",
                     "com.tolka.tervala app: shortcut 1 Super+Alt+Space via carbon"]:
        check(f"the log holds \"{expected}\"", expected in lines, lines)


if __name__ == "__main__":
    sys.exit(main())
