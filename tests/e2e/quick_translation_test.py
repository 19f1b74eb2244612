"""The quick shortcut on a real X server: `tervala desktop` translates another program's field
in place, in each toolkit.

    harness.sh /usr/bin/python3 tests/e2e/quick_translation_test.py build/debug/tervala \\
        build/debug/platform/qt/tervala_qt_field

The program runs over the tiny test model. Each field holds a Korean line with an emoji before
the caret, so that the toolkit's offsets (code points in GTK, UTF-16 in Qt) must be converted,
and another program holds the clipboard with text, markup and an image. The shortcut is pressed
through XTest. The field must then hold what `tervala translate` prints for the line, in the
line's place; every target of the clipboard must come back byte for byte; and the toolkit's own
undo must bring the Korean back, in as many steps as the toolkit takes. A press in a field
without Korean shows its message at the caret, not where the mouse is, also in a toolkit that
places text in its window only (GTK 4)."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import (NO_UNDO, SOURCE, Field, QuickProgram, active_pid, check,  # noqa: E402
                         english_of, geometry, press_quick_shortcut, shown_windows, stopped,
                         translated_in_field, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
QT_FIELD = sys.argv[2] if len(sys.argv) > 2 else ""
PYTHON = "/usr/bin/python3"
GTK3_FIELD = [PYTHON, os.path.join(SOURCE, "tests", "e2e", "gtk_field.py")]
GTK4_FIELD = [PYTHON, os.path.join(SOURCE, "tests", "e2e", "gtk4_field.py")]
KOREAN = "안녕하세요 세계"

# (name, field program, kind, text before the segment, segment, text after the caret,
#  undo steps)
CASES = [
    # Plain GTK 3 widgets keep no undo history.
    ("gtk3_entry_emoji_in_line", GTK3_FIELD, "entry", "", "😀 " + KOREAN, " 끝", NO_UNDO),
    ("gtk3_text_view_emoji_line_above", GTK3_FIELD, "view", "first 😀 line\n", KOREAN, "",
     NO_UNDO),
    ("gtk4_text_view_emoji_line_above", GTK4_FIELD, "view", "first 😀 line\n", KOREAN, "", 1),
    # GTK 4's entry undoes the paste in two steps: the translation goes, then the Korean comes.
    ("gtk4_entry_emoji_in_line", GTK4_FIELD, "entry", "", "😀 " + KOREAN, " 끝", 2),
    ("qt_plain_text_edit_emoji_line_above", [QT_FIELD], "plain", "first 😀 line\n", KOREAN, "",
     1),
    ("qt_line_edit_emoji_in_line", [QT_FIELD], "line", "", "😀 " + KOREAN, " 끝", 1),
    # A small editor's window is its text edit, whose viewport below it is focused too.
    ("qt_plain_text_edit_that_is_its_window", [QT_FIELD], "plain-window", "first 😀 line\n",
     KOREAN, "", 1),
]

# (name, field program, kind) of the fields whose caret the message toast is placed at.
TOAST_CASES = [
    ("gtk4_text_view", GTK4_FIELD, "view"),
    ("qt_plain_text_edit", [QT_FIELD], "plain"),
    ("qt_line_edit", [QT_FIELD], "line"),
]
ENGLISH_LINE = "😀 no Korean here"


def why_unavailable(field_program):
    """Absent where the field's toolkit is there, else the reason."""
    if field_program[0] != PYTHON:
        return None if os.access(field_program[0], os.X_OK) else "the Qt field program is not built"
    version = "4.0" if field_program == GTK4_FIELD else "3.0"
    probe = subprocess.run([PYTHON, "-c", f"import gi; gi.require_version('Gtk', '{version}')"],
                           capture_output=True)
    return None if probe.returncode == 0 else f"GTK {version[0]} for Python is not installed"


def toast_at_caret(name, program, kind, tervala):
    field = Field(program, kind, ENGLISH_LINE, len(ENGLISH_LINE))
    try:
        if not check(f"{name}: the field has the focus", field.focused(),
                     (field.reports.snapshot(), active_pid(), field.process.pid)):
            return
        window = geometry(subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                         text=True).stdout.strip())
        # A toast that knows no caret goes where the mouse is: far from the field.
        subprocess.run(["xdotool", "mousemove", "1270", "790"], check=True)
        press_quick_shortcut()
        if not check(f"{name}: a press without Korean shows its message",
                     run_until(lambda: shown_windows(tervala), 5)):
            return
        x, y, _, _ = geometry(shown_windows(tervala)[0])
        left, top, width, height = window
        # Just below the caret's line, which lies in the field's window.
        check(f"{name}: the message is shown at the caret, in the field's window",
              left <= x < left + width and top <= y < top + height, (x, y, window))
        check(f"{name}: the message goes", run_until(lambda: not shown_windows(tervala), 10))
    finally:
        stopped(field.process)


def runnable(cases):
    """The cases whose toolkit is there; the others are named as skipped."""
    kept = []
    for case in cases:
        reason = why_unavailable(case[1])
        if reason:
            print(f"skipped: {case[0]}: {reason}")
        else:
            kept.append(case)
    return kept


def main():
    translations, toasts = runnable(CASES), runnable(TOAST_CASES)
    if not translations and not toasts:
        return 77
    english = {case[4]: english_of(PROGRAM, case[4]) for case in translations}
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for case in translations:
                translated_in_field(program, case, english[case[4]])
            for name, field_program, kind in toasts:
                toast_at_caret(name, field_program, kind, program.process.pid)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
