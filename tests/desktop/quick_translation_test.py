"""The quick shortcut on a real X server: `tervala desktop` translates a GTK 3 field in place.

    harness.sh /usr/bin/python3 tests/desktop/quick_translation_test.py build/debug/tervala

The program runs over the tiny test model; a GTK 3 field holds a Korean line with the caret at
its end, and the shortcut is pressed through XTest. The field must then hold what
`tervala translate` prints for that line, in the line's place, and the clipboard must be as it
was before."""

import json
import os
import subprocess
import sys
import tempfile
import threading

try:
    import gi

    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, GLib, Gtk
except (ImportError, ValueError):
    print("skipped: python3-gi with GTK 3 is not installed (./run test installs it)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
MODEL = os.path.join(SOURCE, "tests", "mt", "data", "tiny")
FIELD_APP = os.path.join(SOURCE, "tests", "linux", "gtk_field.py")
KOREAN = "안녕하세요 세계"
CLIPBOARD_TEXT = "the user's own clipboard ✓"
SETTINGS_TITLE = "온다라 설정"
READY_LINE = "com.tolka.tervala app: shortcut 1 Super+Alt+Space via carbon"

# (name, field kind, text before the Korean line)
CASES = [
    ("entry_whole_line", "entry", ""),
    ("text_view_second_line", "view", "first line\n"),
]

failures = []


def check(what, held, detail=""):
    print(("ok      " if held else "FAILED  ") + what + ("" if held else ": " + str(detail)))
    if not held:
        failures.append(what)
    return held


class Lines:
    """The lines a child prints, gathered on a thread of their own."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._gather, args=(stream,), daemon=True).start()

    def _gather(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)


def stopped(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def active_pid():
    found = subprocess.run(["xdotool", "getactivewindow", "getwindowpid"], capture_output=True,
                           text=True)
    return int(found.stdout) if found.returncode == 0 and found.stdout.strip() else None


def settings_window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                            "^" + SETTINGS_TITLE + "$"], capture_output=True, text=True)
    return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None


def close_settings():
    """Without a tray host the first start shows the settings, which would keep the focus."""
    if run_until(lambda: settings_window() is not None, 10):
        subprocess.run(["wmctrl", "-i", "-c", settings_window()], check=False)
    return run_until(lambda: settings_window() is None, 10)


def expected_english():
    printed = subprocess.run([PROGRAM, "translate", "--model-dir", MODEL, KOREAN],
                             capture_output=True, text=True, timeout=60)
    check("`tervala translate` over the tiny model succeeds", printed.returncode == 0,
          printed.stderr)
    return printed.stdout.rstrip("\n")


def translate_in_field(name, kind, before, english):
    text = before + KOREAN
    field = subprocess.Popen([sys.executable, FIELD_APP, kind, text, str(len(text))],
                             stdout=subprocess.PIPE, text=True)
    try:
        reports = Lines(field.stdout)
        if not check(f"{name}: the field has the focus",
                     run_until(lambda: "ready" in reports.snapshot() and active_pid() == field.pid, 10),
                     (reports.snapshot(), active_pid(), field.pid)):
            return
        clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
        clipboard.set_text(CLIPBOARD_TEXT, -1)
        clipboard.store()
        # Held as a person holds it, so that the program's own grab is active during the press.
        subprocess.run(["xdotool", "key", "--delay", "200", "super+alt+space"], check=True)
        wanted = json.dumps(before + english)
        check(f"{name}: the field then holds the translation in the line's place",
              run_until(lambda: wanted in reports.snapshot(), 20),
              (wanted, reports.snapshot()))
        check(f"{name}: the clipboard is as it was", run_until(
            lambda: clipboard.wait_for_text() == CLIPBOARD_TEXT, 5), clipboard.wait_for_text())
    finally:
        stopped(field)


def main():
    english = expected_english()
    check("the tiny model gives some English", english != "" and english != KOREAN, english)
    subprocess.run([PROGRAM, "defaults", "write", "modelFolder", MODEL], check=True)
    log = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")
    program = subprocess.Popen([PROGRAM, "desktop"], stderr=log)
    try:
        def ready():
            log.seek(0)
            return READY_LINE in log.read().splitlines()

        if check("the program holds its quick shortcut", run_until(ready, 20)) and check(
                "its settings window is out of the way", close_settings()):
            for case in CASES:
                translate_in_field(*case, english)
        check("the program is still running", program.poll() is None, program.poll())
    finally:
        stopped(program)
        log.seek(0)
        if failures:
            print(log.read())
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
