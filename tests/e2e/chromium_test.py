"""The quick shortcut on a real X server: `tervala desktop` translates Chromium's fields in place.

    harness.sh /usr/bin/python3 tests/e2e/chromium_test.py build/debug/tervala

The program runs over the tiny test model; one Chromium window shows a page with an input, a
textarea and a contenteditable (chromium_fields.html), and the shortcut is pressed through
XTest. First the input, whose line has no Hangul: the message must stand by the field. Then a
Korean line with an emoji before it or in it, up to the caret or selected: the field must then
hold what `tervala translate` prints for that line, in the line's place; one Ctrl+Z must bring
the Korean back, and every target of the clipboard (text, markup, an image) must be as it was
before."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

required(Gio=None, GLib=None)
from desktop_run import (SOURCE, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         geometry, press_quick_shortcut, pressed_in_place, shown_windows,
                         stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
PAGE = os.path.join(SOURCE, "tests", "e2e", "chromium_fields.html")

INPUT = "no Hangul 😀 here"
TEXTAREA = ("첫 줄 😀\n", "안녕하세요 세계")
EDITABLE = ("", "안녕하세요 😀 세계")

# (name, field on the page, the key that brings it up, text before the Korean line, the line,
# the route the run takes). Chromium counts code points, so the emoji before the line moves
# every offset it reports, and it misreads a selection after it: the user's own selection there
# is copied rather than believed.
CASES = [
    ("textarea_caret", "textarea", "F7", *TEXTAREA, "ax-select+paste"),
    ("editable_caret", "editable", "F8", *EDITABLE, "ax-select+paste"),
    ("textarea_selected_line", "textarea", "F9", *TEXTAREA, "keyboard"),
]


def window_title():
    named = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                           text=True)
    return named.stdout.rstrip("\n").removesuffix(" - Chromium") if named.returncode == 0 else ""


def shown(field, text):
    """The page's title once the field holds text."""
    return f"{field}: {json.dumps(text, ensure_ascii=False)}"


class Chromium:
    """One Chromium window on the page, with a profile of its own, registered on the
    accessibility bus (the harness sets ACCESSIBILITY_ENABLED before it starts)."""

    def __init__(self, executable):
        self.profile = tempfile.TemporaryDirectory()
        fields = {"input": INPUT, "textarea": "".join(TEXTAREA), "editable": "".join(EDITABLE)}
        address = "file://" + PAGE + "#" + urllib.parse.urlencode(
            fields, quote_via=urllib.parse.quote)
        sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
        self.process = subprocess.Popen(
            [executable, *sandbox, "--user-data-dir=" + self.profile.name, "--no-first-run",
             "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
             "--disable-features=Translate", "--disable-sync", "--disable-extensions",
             "--app=" + address],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def started(self):
        """Whether the window came up, rather than the program ending first."""
        run_until(lambda: self.process.poll() is not None or
                  window_title().startswith("input: "), 20)
        return self.process.poll() is None

    def close(self):
        stopped(self.process)
        self.profile.cleanup()


def toast_of(program):
    shown = shown_windows(program.process.pid)
    return shown[0] if shown else None


def refused_near_caret(program, chromium):
    """No Hangul before the caret: the message stands by the field's line, also at the first
    press, when Chromium has not yet worked out where its text lies."""
    if not check("input_without_hangul: the field has the focus",
                 run_until(lambda: window_title() == shown("input", INPUT), 20), window_title()):
        return
    page = geometry(subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                   text=True).stdout.strip())
    runs = len(program.routes_taken())
    press_quick_shortcut()
    check("input_without_hangul: the run ends before writing",
          run_until(lambda: program.routes_taken()[runs:] == ["ax"], 5), program.routes_taken())
    check("input_without_hangul: a message is shown",
          run_until(lambda: toast_of(program) is not None, 5))
    toast = geometry(toast_of(program)) if toast_of(program) else None
    # The input is the page's first field, some 100 pixels below the window's top-left corner.
    near = toast is not None and 0 <= toast[0] - page[0] < 300 and 0 <= toast[1] - page[1] < 250
    check("input_without_hangul: the message stands by the field's line", near, (page, toast))
    check("input_without_hangul: the field is left as it was", window_title() == shown(
        "input", INPUT), window_title())


def translate_in_field(program, chromium, name, field, key, before, line, route, english):
    if key is not None:
        subprocess.run(["xdotool", "key", key], check=True)
    if not check(f"{name}: the field has the focus", run_until(
            lambda: window_title() == shown(field, before + line) and
            active_pid() == chromium.process.pid, 20), (window_title(), active_pid())):
        return
    pressed_in_place(program, name, window_title, shown(field, before + english),
                     shown(field, before + line), route)


def main():
    executable = shutil.which("chromium")
    if executable is None:
        print("skipped: chromium is not installed (./run test installs it)")
        return 77
    englishes = {line: english_of(PROGRAM, line) for line in (TEXTAREA[1], EDITABLE[1])}
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            chromium = Chromium(executable)
            try:
                if not chromium.started():
                    print(f"skipped: chromium ended at its start ({chromium.process.returncode})")
                    return 77
                refused_near_caret(program, chromium)
                for case in CASES:
                    translate_in_field(program, chromium, *case, englishes[case[4]])
            finally:
                chromium.close()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
