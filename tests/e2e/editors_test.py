"""The quick shortcut on a real X server in text editors whose field lies below other focused
objects: KWrite (Qt 5's KTextEditor, whose text has no editable-text interface, below a filler,
status-bar buttons and a tab that are all marked focused) and FocusWriter (Qt 6, a focused tab
beside its text).

    harness.sh /usr/bin/python3 tests/e2e/editors_test.py build/debug/tervala

Each editor opens a file of a line with an emoji and a Korean line, the caret at its end, while
another program holds the clipboard with text, markup and an image. After the press the file's
text must hold what `tervala translate` prints for the Korean line in its place, every target of
the clipboard must be as it was, and one Ctrl+Z must bring the Korean back."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Atspi, GLib = required(Atspi="2.0", GLib=None)
from desktop_run import (QuickProgram, active_pid, check, english_of,  # noqa: E402
                         pressed_in_place, stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
ABOVE = "첫 줄 😀\n"
KOREAN = "안녕하세요 세계"

# (name, editor's command before the file's name, the route the run takes)
EDITORS = [
    ("kwrite", ["kwrite"], "ax-select+paste"),
    ("focuswriter", ["focuswriter"], "ax-select+paste"),
]


def focused_text(pid):
    """The text of the focused object with a text interface in pid's windows, over AT-SPI."""
    Atspi.set_timeout(500, 0)

    def below(node, depth):
        if node is None or depth > 40:
            return None
        states = node.get_state_set()
        if states.contains(Atspi.StateType.FOCUSED) and "Text" in node.get_interfaces():
            return node
        return next((found for index in range(node.get_child_count())
                     if (found := below(node.get_child_at_index(index), depth + 1))), None)

    try:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(index)
            if application is not None and application.get_process_id() == pid:
                field = below(application, 0)
                if field is not None:
                    return Atspi.Text.get_text(field, 0, Atspi.Text.get_character_count(field))
    except GLib.Error:
        return None
    return None


def translated_in(program, name, command, route, english):
    folder = tempfile.TemporaryDirectory()
    path = os.path.join(folder.name, "note.txt")
    with open(path, "w", encoding="utf-8") as note:
        note.write(ABOVE + KOREAN)
    errors = open(os.path.join(folder.name, "errors.txt"), "w+", encoding="utf-8")
    editor = subprocess.Popen(command + [path], stdout=subprocess.DEVNULL, stderr=errors)
    try:
        if not check(f"{name}: the editor shows the file", run_until(
                lambda: active_pid() == editor.pid and
                focused_text(editor.pid) == ABOVE + KOREAN, 30),
                (active_pid(), editor.pid, focused_text(editor.pid), editor.poll())):
            errors.seek(0)
            print(f"{name}'s last words:\n" + errors.read()[-2000:])
            return
        subprocess.run(["xdotool", "key", "ctrl+End"], check=True)
        pressed_in_place(program, name, lambda: focused_text(editor.pid), ABOVE + english,
                         ABOVE + KOREAN, route, wait=15)
    finally:
        stopped(editor)
        errors.close()
        folder.cleanup()


def main():
    present = [editor for editor in EDITORS if shutil.which(editor[1][0])]
    if not present:
        print("skipped: neither kwrite nor focuswriter is installed (./run test installs them)")
        return 77
    english = english_of(PROGRAM, KOREAN)
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for name, command, route in present:
                translated_in(program, name, command, route, english)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
