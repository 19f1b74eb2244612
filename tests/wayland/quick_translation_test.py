"""The quick shortcut on headless sway: `tervala desktop` translates another program's field in
place, in GTK 4 and Qt 6 running as Wayland clients.

    tests/wayland/harness.sh /usr/bin/python3 tests/wayland/quick_translation_test.py \\
        build/asan/tervala build/asan/tervala_qt_field build/asan/.../clipboard_owner

The program runs over the tiny test model, its shortcuts bound in sway by the lines its log
gives. Each field holds a Korean line with an emoji, and another program holds the clipboard
with text, markup and an image. The shortcut is pressed on the harness's virtual keyboard, so
that sway runs `tervala press quick`. The field must then hold what `tervala translate` prints
for the line, in the line's place; every type of the clipboard must come back byte for byte; and
the toolkit's own undo must bring the Korean back, in as many steps as the toolkit takes. A press
in a field without Korean shows its message as a layer surface, and the field keeps the focus."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from desktop_run import (SOURCE, USER_CLIPBOARD, Lines, check, english_of,  # noqa: E402
                         on_accessibility_bus, run_until, stopped, verdict)
from sway_run import (ClipboardOwner, SwayQuickProgram, active_pid,  # noqa: E402
                      clipboard_differences, keys, press_quick_shortcut, undo, windows)

PROGRAM, QT_FIELD, CLIPBOARD_OWNER = sys.argv[1:4]
PYTHON = "/usr/bin/python3"
GTK4_FIELD = [PYTHON, os.path.join(SOURCE, "tests", "e2e", "gtk4_field.py")]
KOREAN = "안녕하세요 세계"
ENGLISH_LINE = "😀 no Korean here"

# (name, field program, kind, text before the segment, segment, text after the caret,
#  undo steps)
CASES = [
    ("gtk4_text_view_emoji_line_above", GTK4_FIELD, "view", "first 😀 line\n", KOREAN, "", 1),
    # GTK 4's entry undoes the paste in two steps: the translation goes, then the Korean comes.
    ("gtk4_entry_emoji_in_line", GTK4_FIELD, "entry", "", "😀 " + KOREAN, " 끝", 2),
    ("qt_plain_text_edit_emoji_line_above", [QT_FIELD], "plain", "first 😀 line\n", KOREAN, "",
     1),
    ("qt_line_edit_emoji_in_line", [QT_FIELD], "line", "", "😀 " + KOREAN, " 끝", 1),
]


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
        return run_until(lambda: self.texts()[-1:] == [text], seconds)


def check_undo(name, field, steps, korean):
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
        with ClipboardOwner(CLIPBOARD_OWNER, USER_CLIPBOARD) as owner:
            if not check(f"{name}: another program holds text, markup and an image",
                         owner.owns(), clipboard_differences(USER_CLIPBOARD)):
                return
            press_quick_shortcut()
            translated = before + english + after
            check(f"{name}: the field then holds the translation in the line's place",
                  field.shows(translated), (translated, field.texts()[-3:]))
            check(f"{name}: every type of the clipboard is as it was, byte for byte",
                  run_until(lambda: not clipboard_differences(USER_CLIPBOARD), 5),
                  clipboard_differences(USER_CLIPBOARD))
        check_undo(name, field, steps, korean)
    finally:
        stopped(field.process)


def bottom_centre(picture):
    """The pixels of a screenshot where the toast stands: the bottom centre of the output."""
    subprocess.run(["grim", "-g", "440,640 400x140", "-t", "ppm", picture], check=True)
    with open(picture, "rb") as file:
        return file.read()


def toast_as_layer(tervala_pid):
    field = Field(GTK4_FIELD, "entry", ENGLISH_LINE, len(ENGLISH_LINE))
    try:
        if not check("toast: the field has the focus", field.focused(),
                     (field.reports.snapshot(), active_pid(), field.process.pid)):
            return
        with tempfile.TemporaryDirectory() as folder:
            before = bottom_centre(os.path.join(folder, "before.ppm"))
            press_quick_shortcut()
            shown = run_until(
                lambda: bottom_centre(os.path.join(folder, "during.ppm")) != before, 5)
            check("toast: a press without Korean shows its message at the bottom of the output",
                  shown)
            if os.environ.get("TERVALA_SCREENSHOTS"):
                subprocess.run(["grim", os.path.join(os.environ["TERVALA_SCREENSHOTS"],
                                                     "wayland-toast.png")])
            check("toast: it is no window of sway's, and the field keeps the focus",
                  all(node["pid"] != tervala_pid for node in windows()) and
                  active_pid() == field.process.pid, windows())
            check("toast: the message goes",
                  run_until(lambda: bottom_centre(os.path.join(folder, "after.ppm")) == before,
                            10))
        # The field still takes keys: the focus never left it.
        keys("x")
        check("toast: the field still takes typing", field.shows(ENGLISH_LINE + "x", 10),
              field.texts()[-3:])
    finally:
        stopped(field.process)


def main():
    if subprocess.run([PYTHON, "-c", "import gi; gi.require_version('Gtk', '4.0')"],
                      capture_output=True).returncode != 0:
        print("skipped: GTK 4 for Python is not installed")
        return 77
    english = {case[4]: english_of(PROGRAM, case[4]) for case in CASES}
    with SwayQuickProgram(PROGRAM) as program:
        if program.ready():
            for name, field_program, kind, before, segment, after, steps in CASES:
                translate_in_field(name, field_program, kind, before, segment, after, steps,
                                   english[segment])
            toast_as_layer(program.process.pid)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
