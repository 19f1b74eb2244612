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

try:
    import gi

    gi.require_version("Gdk", "3.0")
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gdk, Gtk
except (ImportError, ValueError):
    print("skipped: python3-gi with GTK 3 is not installed (./run test installs it)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import (SOURCE, Lines, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         press_quick_shortcut, stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
FIELD_APP = os.path.join(SOURCE, "tests", "linux", "gtk_field.py")
KOREAN = "안녕하세요 세계"
CLIPBOARD_TEXT = "the user's own clipboard ✓"

# (name, field kind, text before the Korean line)
CASES = [
    ("entry_whole_line", "entry", ""),
    ("text_view_second_line", "view", "first line\n"),
]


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
        press_quick_shortcut()
        wanted = json.dumps(before + english)
        check(f"{name}: the field then holds the translation in the line's place",
              run_until(lambda: wanted in reports.snapshot(), 20),
              (wanted, reports.snapshot()))
        check(f"{name}: the clipboard is as it was", run_until(
            lambda: clipboard.wait_for_text() == CLIPBOARD_TEXT, 5), clipboard.wait_for_text())
    finally:
        stopped(field)


def main():
    english = english_of(PROGRAM, KOREAN)
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for case in CASES:
                translate_in_field(*case, english)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
