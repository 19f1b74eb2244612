"""Takes the README's pictures of the real program on a private headless desktop (./run
screenshots):

    TERVALA_HARNESS_SCREEN=1280x1024x24 \
        tests/e2e/harness.sh /usr/bin/python3 tools/screenshots.py build/release/tervala docs

It writes settings-window.png (the first launch's settings window), toast-over-field.png (the
toast of a press over another program's text field) and status-menu.png (the status item's
menu, opened as a click on the item opens it). Each picture is taken once its window is shown
and its pixels have stopped changing, within a deadline."""

import os
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))
from sni_watcher import Watcher, run_until  # noqa: E402

PROGRAM, OUT = sys.argv[1], sys.argv[2]
SETTINGS_TITLE = "온다라 설정"
FIELD_TITLE = "메모"
FIELD_TEXT = "오늘 회의는 세 시에 시작합니다"

# A text field of another program: a GTK window holding one entry with Korean text.
FIELD_PROGRAM = f"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title="{FIELD_TITLE}")
window.set_default_size(340, 60)
window.move(920, 200)
entry = Gtk.Entry(text="{FIELD_TEXT}")
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
"""


def visible(title=None, window_class=None):
    """The ids of the shown windows with that title or class."""
    query = ["--name", "^" + title + "$"] if title else ["--class", window_class]
    found = subprocess.run(["xdotool", "search", "--onlyvisible", *query],
                           capture_output=True, text=True)
    return found.stdout.split()


def shown_besides(known):
    """The program's shown windows other than those known (the toast, a menu)."""
    return [window for window in visible(window_class="tervala") if window not in known]


def geometry(window):
    """x, y, width and height of a window on the screen, its frame left out."""
    info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                          check=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
    return [int(values[key]) for key in keys]


def grab(area, path):
    """Grabs an area of the screen to path once two grabs in a row are the same. The area is a
    function, asked again for each grab, since a window may still grow with its content."""
    previous = None

    def settled():
        nonlocal previous
        x, y, width, height = area()
        crop = f"{width}x{height}+{x}+{y}"
        shot = subprocess.run(["import", "-window", "root", "-crop", crop, "png:-"],
                              capture_output=True, check=True).stdout
        same, previous = shot == previous, shot
        return same

    if not run_until(settled, 5):
        sys.exit(f"screenshots: {path} did not settle")
    with open(path, "wb") as file:
        file.write(previous)
    print("wrote", path)


def around(areas, margin=24):
    """The smallest area holding every one of areas, with a margin, kept on the screen."""
    left = max(0, min(a[0] for a in areas) - margin)
    top = max(0, min(a[1] for a in areas) - margin)
    right = max(a[0] + a[2] for a in areas) + margin
    bottom = max(a[1] + a[3] for a in areas) + margin
    return [left, top, right - left, bottom - top]


def wait(predicate, what, seconds=10):
    if not run_until(predicate, seconds):
        sys.exit(f"screenshots: gave up waiting for {what}")


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    watcher = Watcher(bus)
    wait(lambda: watcher.owned, "the status notifier watcher")
    # The debug trigger lets the bus stand in for the shortcut.
    subprocess.run([PROGRAM, "defaults", "write", "--bool", "debugTrigger", "true"], check=True)
    log = tempfile.TemporaryFile()
    program = subprocess.Popen([PROGRAM, "desktop"], stderr=log)
    field = None
    try:
        wait(lambda: visible(SETTINGS_TITLE), "the settings window")
        settings = visible(SETTINGS_TITLE)[0]
        grab(lambda: geometry(settings), os.path.join(OUT, "settings-window.png"))

        # The press is refused while the accessibility interface is stood in for, so its toast
        # comes with the settings window; the field is raised over that again.
        field = subprocess.Popen(["/usr/bin/python3", "-c", FIELD_PROGRAM])
        wait(lambda: visible(FIELD_TITLE), "the text field")
        field_window = visible(FIELD_TITLE)[0]
        field_area = geometry(field_window)
        x, y, width, height = field_area
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2)],
                       check=True)
        subprocess.run(["gdbus", "call", "--session", "--dest", "com.tolka.tervala",
                        "--object-path", "/com/tolka/tervala", "--method",
                        "com.tolka.tervala.Post", "com.tolka.tervala.run"],
                       check=True, capture_output=True)
        wait(lambda: shown_besides([settings]), "the toast")
        toast = shown_besides([settings])[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", field_window], check=True)
        grab(lambda: around([geometry(toast), field_area]),
             os.path.join(OUT, "toast-over-field.png"))
        wait(lambda: not shown_besides([settings]), "the toast to fade")

        wait(lambda: watcher.items, "the status item")
        service, path = watcher.items[0]
        # A panel's item sits in the top right corner; a click there opens its menu.
        subprocess.run(["xdotool", "mousemove", "1240", "4"], check=True)
        bus.call_sync(service, path, "org.kde.StatusNotifierItem", "Activate",
                      GLib.Variant("(ii)", (1240, 4)), None, Gio.DBusCallFlags.NONE, 5000, None)
        wait(lambda: shown_besides([settings]), "the status menu")
        menu = geometry(shown_besides([settings])[0])
        grab(lambda: around([menu], margin=8), os.path.join(OUT, "status-menu.png"))
    finally:
        if field:
            field.kill()
            field.wait()
        program.kill()
        program.wait()


if __name__ == "__main__":
    main()
