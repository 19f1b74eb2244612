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

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import (SOURCE, USER_CLIPBOARD, ClipboardOwner, Lines,  # noqa: E402
                         QuickProgram, active_pid, check, clipboard_differences, english_of,
                         geometry, on_accessibility_bus, press_quick_shortcut, shown_windows,
                         stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
QT_FIELD = sys.argv[2] if len(sys.argv) > 2 else ""
PYTHON = "/usr/bin/python3"
GTK3_FIELD = [PYTHON, os.path.join(SOURCE, "tests", "e2e", "gtk_field.py")]
GTK4_FIELD = [PYTHON, os.path.join(SOURCE, "tests", "e2e", "gtk4_field.py")]
KOREAN = "안녕하세요 세계"

# How many presses of Ctrl+Z bring the Korean back; 0 where the widget keeps no undo at all.
NO_UNDO = 0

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


class Field:
    """A field program, and the texts it reports."""

    def __init__(self, program, kind, text, caret):
        self.process = subprocess.Popen(program + [kind, text, str(caret)],
                                        stdout=subprocess.PIPE, text=True)
        self.reports = Lines(self.process.stdout)

    def focused(self):
        return run_until(lambda: "ready" in self.reports.snapshot() and
                         active_pid() == self.process.pid and
                         on_accessibility_bus(self.process.pid), 15)

    def texts(self):
        return [json.loads(line) for line in self.reports.snapshot() if line != "ready"]

    def shows(self, text, seconds=20):
        """Whether the field's latest text becomes text within the deadline."""
        return run_until(lambda: self.texts()[-1:] == [text], seconds)


def undo():
    subprocess.run(["xdotool", "key", "ctrl+z"], check=True)


def check_undo(name, field, steps, korean, english):
    if steps == NO_UNDO:
        # A key typed after Ctrl+Z shows that the field has taken the undo and kept the English.
        undo()
        subprocess.run(["xdotool", "key", "x"], check=True)
        before, after = english
        check(f"{name}: Ctrl+Z changes nothing in a field without undo",
              field.shows(before + "x" + after, 10), field.texts()[-3:])
        return
    for step in range(1, steps):
        shown = field.texts()[-1]
        undo()
        check(f"{name}: Ctrl+Z {step} of {steps} undoes only a part",
              run_until(lambda: field.texts()[-1] != shown, 10) and field.texts()[-1] != korean,
              field.texts()[-3:])
    undo()
    check(f"{name}: Ctrl+Z {steps} of {steps} brings the Korean back", field.shows(korean, 10),
          field.texts()[-3:])


def translate_in_field(name, program, kind, before, segment, after, steps, english):
    korean = before + segment + after
    field = Field(program, kind, korean, len(before + segment))
    try:
        if not check(f"{name}: the field has the focus", field.focused(),
                     (field.reports.snapshot(), active_pid(), field.process.pid)):
            return
        with ClipboardOwner(USER_CLIPBOARD) as owner:
            if not check(f"{name}: another program holds text, markup and an image",
                         owner.owns(), clipboard_differences(USER_CLIPBOARD)):
                return
            press_quick_shortcut()
            translated = before + english + after
            check(f"{name}: the field then holds the translation in the line's place",
                  field.shows(translated), (translated, field.texts()[-3:]))
            check(f"{name}: every target of the clipboard is as it was, byte for byte",
                  run_until(lambda: not clipboard_differences(USER_CLIPBOARD), 5),
                  clipboard_differences(USER_CLIPBOARD))
        check_undo(name, field, steps, korean, (before + english, after))
    finally:
        stopped(field.process)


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
            for name, field_program, kind, before, segment, after, steps in translations:
                translate_in_field(name, field_program, kind, before, segment, after, steps,
                                   english[segment])
            for name, field_program, kind in toasts:
                toast_at_caret(name, field_program, kind, program.process.pid)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
