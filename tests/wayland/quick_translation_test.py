"""The quick shortcut on headless sway (and, with TERVALA_DESKTOP=gnome or kwin, on GNOME or
Plasma inside tests/wayland/portal_session.sh): `tervala desktop` translates another program's
field in place, in GTK 4 and Qt 6 running as Wayland clients.

    tests/wayland/harness.sh /usr/bin/python3 tests/wayland/quick_translation_test.py \\
        build/asan/tervala build/asan/tervala_qt_field build/asan/.../clipboard_owner

The program runs over the tiny test model, its shortcuts bound in sway by the lines its log
gives. Each field holds a Korean line with an emoji, and another program holds the clipboard
with text, markup and an image. The shortcut is pressed on the harness's virtual keyboard, so
that sway runs `tervala press quick`. The field must then hold what `tervala translate` prints
for the line, in the line's place; every type of the clipboard must come back byte for byte; and
the toolkit's own undo must bring the Korean back, in as many steps as the toolkit takes. A press
in a field without Korean shows its message as a layer surface, and the field keeps the focus."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from desktop_run import (SOURCE, USER_CLIPBOARD, Field, check, english_of, run_until, stopped,  # noqa: E402
                         translated_in_field, verdict)
from sway_run import SwayQuickProgram, SwayTools, windows  # noqa: E402

PROGRAM, QT_FIELD, CLIPBOARD_OWNER = sys.argv[1:4]
# sway in ./run test; gnome or kwin in tests/wayland/desktops.sh.
DESKTOP = os.environ.get("TERVALA_DESKTOP", "sway")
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


def bottom_centre(picture):
    """The pixels of a screenshot where the toast stands: the bottom centre of the output."""
    subprocess.run(["grim", "-g", "440,640 400x140", "-t", "ppm", picture], check=True)
    with open(picture, "rb") as file:
        return file.read()


def toast_as_layer(tervala_pid, tools):
    field = Field(GTK4_FIELD, "entry", ENGLISH_LINE, len(ENGLISH_LINE), tools)
    try:
        if not check("toast: the field has the focus", field.focused(),
                     (field.reports.snapshot(), tools.active_pid(), field.process.pid)):
            return
        with tempfile.TemporaryDirectory() as folder:
            before = bottom_centre(os.path.join(folder, "before.ppm"))
            tools.press_quick_shortcut()
            shown = run_until(
                lambda: bottom_centre(os.path.join(folder, "during.ppm")) != before, 5)
            check("toast: a press without Korean shows its message at the bottom of the output",
                  shown)
            if os.environ.get("TERVALA_SCREENSHOTS"):
                subprocess.run(["grim", os.path.join(os.environ["TERVALA_SCREENSHOTS"],
                                                     "wayland-toast.png")])
            check("toast: it is no window of sway's, and the field keeps the focus",
                  all(node["pid"] != tervala_pid for node in windows()) and
                  tools.active_pid() == field.process.pid, windows())
            check("toast: the message goes",
                  run_until(lambda: bottom_centre(os.path.join(folder, "after.ppm")) == before,
                            10))
        # The field still takes keys: the focus never left it.
        tools.tap("x")
        check("toast: the field still takes typing", field.shows(ENGLISH_LINE + "x", 10),
              field.texts()[-3:])
    finally:
        stopped(field.process)


def toast_keeps_the_field(program, tools):
    """On a portal desktop: a press without Korean shows its message (a notification on GNOME,
    a layer surface on Plasma), and the field keeps the focus and takes typing."""
    from portal_run import KWinWindows, NotificationWatch

    watch = NotificationWatch() if DESKTOP == "gnome" else None
    kwin = KWinWindows(os.environ["TERVALA_COMPOSITOR_LOG"]) if DESKTOP == "kwin" else None
    ours = lambda: [window for window in kwin.listed()  # noqa: E731
                    if window["pid"] == program.process.pid]
    field = Field(GTK4_FIELD, "entry", ENGLISH_LINE, len(ENGLISH_LINE), tools)
    try:
        if not check("toast: the field has the focus", field.focused(),
                     (field.reports.snapshot(), tools.active_pid(), field.process.pid)):
            return
        if kwin:
            check("toast: no surface of the program's is shown before the press", not ours(),
                  kwin.listed())
        runs = len(program.routes_taken())
        notifications = len(watch.summaries) if watch else 0
        program.press_quick()
        check("toast: the press is taken",
              run_until(lambda: len(program.routes_taken()) > runs, 5), program.routes_taken())
        if watch:
            check("toast: a press without Korean shows its message as a notification",
                  run_until(lambda: len(watch.summaries) > notifications, 5), watch.summaries)
        if kwin:
            shown = []
            check("toast: a press without Korean shows its message on a surface of its own",
                  run_until(lambda: shown.extend(ours()) or shown, 5), kwin.listed())
            check("toast: the surface never takes the focus",
                  not any(window["active"] for window in shown), shown)
        check("toast: the field keeps the focus",
              not run_until(lambda: tools.active_pid() != field.process.pid, 2),
              tools.active_pid())
        tools.tap("x")
        check("toast: the field still takes typing", field.shows(ENGLISH_LINE + "x", 10),
              field.texts()[-3:])
    finally:
        stopped(field.process)


def harness_clipboard(tools):
    """The harness's own clipboard tools, as the presses would use them."""
    with tools.clipboard_owner(USER_CLIPBOARD) as owner:
        check("another program holds text, markup and an image, read back byte for byte",
              owner.owns())


def portal_runs(english):
    """GNOME or Plasma: a first run whose dialogs are answered, then a second one that must ask
    nothing."""
    from portal_run import GnomeTools, KWinTools, PortalQuickProgram

    try:
        tools = GnomeTools() if DESKTOP == "gnome" else KWinTools(CLIPBOARD_OWNER)
    except RuntimeError as error:
        check("the harness has a keyboard on the seat", False, error)
        return
    for first, cases in ((True, CASES), (False, CASES[1:2])):
        with PortalQuickProgram(PROGRAM, DESKTOP, tools, first) as program:
            if not program.ready():
                return
            if program.lacks():
                print("skipped: the presses that paste: " + program.lacks()[0])
                harness_clipboard(tools)
            else:
                for case in cases:
                    translated_in_field(program, case, english[case[4]], tools)
            toast_keeps_the_field(program, tools)


def main():
    if subprocess.run([PYTHON, "-c", "import gi; gi.require_version('Gtk', '4.0')"],
                      capture_output=True).returncode != 0:
        print("skipped: GTK 4 for Python is not installed")
        return 77
    english = {case[4]: english_of(PROGRAM, case[4]) for case in CASES}
    if DESKTOP != "sway":
        portal_runs(english)
        return verdict()
    tools = SwayTools(CLIPBOARD_OWNER)
    with SwayQuickProgram(PROGRAM) as program:
        if program.ready():
            for case in CASES:
                translated_in_field(program, case, english[case[4]], tools)
            toast_as_layer(program.process.pid, tools)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
