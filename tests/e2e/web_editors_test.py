"""The quick shortcut on a real X server in web browsers' rich-text editors: Chromium and Firefox
each show web_editors.html, three contenteditables whose lines are one <div> each (as browsers
make them when Enter is pressed, in web mail and chat), separated by <br>, or by newlines kept by
pre-wrap.

    harness.sh /usr/bin/python3 tests/e2e/web_editors_test.py build/debug/tervala

Each holds a line with an emoji and then a Korean line with an emoji (Firefox pads each such
character with U+FEFF in what it gives the accessibility bus, Chromium counts it as one), the
caret at its end, while another program holds the clipboard with text, markup and an image. After
the press the editor must hold what `tervala translate` prints for the Korean line in its place,
on its own line, every target of the clipboard must be as it was, and one Ctrl+Z must bring the
Korean back."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Atspi, GLib = required(Atspi="2.0", GLib=None)
from desktop_run import (SOURCE, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         pressed_in_place, stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
PAGE = os.path.join(SOURCE, "tests", "e2e", "web_editors.html")
ABOVE = "첫 줄 😀"
KOREAN = "안녕하세요 😀 세계"
# (editor on the page, the key that puts the caret at its end)
EDITORS = [("divs", "F7"), ("brs", "F8"), ("pre", "F9")]
# Firefox starts without asking anything of a new profile. F7, which puts the caret in the first
# editor, is also Firefox's caret-browsing key, whose dialog would take the focus when Firefox
# sees the key before the page does.
FIREFOX_PREFERENCES = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("dom.ipc.reportProcessHangs", false);
user_pref("accessibility.browsewithcaret_shortcut.enabled", false);
user_pref("accessibility.warn_on_browsewithcaret", false);
"""


def shown(editor, text):
    return f"{editor}: {json.dumps(text, ensure_ascii=False)}"


class Browser:
    """A browser's window on the page, with a profile of its own."""

    def __init__(self, name, executable):
        self.name = name
        self.profile = tempfile.TemporaryDirectory()
        address = "file://" + PAGE + "#" + urllib.parse.urlencode(
            {"above": ABOVE, "line": KOREAN}, quote_via=urllib.parse.quote)
        if name == "chromium":
            sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
            command = [executable, *sandbox, "--user-data-dir=" + self.profile.name,
                       "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                       "--password-store=basic", "--disable-features=Translate",
                       "--disable-sync", "--disable-extensions", "--app=" + address]
        else:
            with open(os.path.join(self.profile.name, "user.js"), "w") as preferences:
                preferences.write(FIREFOX_PREFERENCES)
            command = [executable, "--no-remote", "--new-instance", "--profile",
                       self.profile.name, address]
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def title(self):
        named = subprocess.run(["xdotool", "getactivewindow", "getwindowname"],
                               capture_output=True, text=True)
        title = named.stdout.rstrip("\n") if named.returncode == 0 else ""
        return title.removesuffix(" - Chromium").removesuffix(" — Mozilla Firefox")

    def shown_text(self):
        """What the front window's title shows of its editor, while the browser runs."""
        return self.title() if self.process.poll() is None else None

    def showing(self, editor, text):
        """Whether the browser is in front with the editor focused and holding text."""
        return self.title() == shown(editor, text) and self.process.poll() is None

    def close(self):
        stopped(self.process)
        self.profile.cleanup()


def caret_known(pid):
    """Whether the focused editor of pid tells its caret over AT-SPI: Firefox does so a few
    hundred milliseconds after the focus moved, sooner than a person types and presses."""
    Atspi.set_timeout(500, 0)

    def below(node, depth):
        if node is None or depth > 40:
            return None
        if node.get_state_set().contains(Atspi.StateType.FOCUSED) and \
                "Text" in node.get_interfaces():
            return node
        return next((found for index in range(node.get_child_count())
                     if (found := below(node.get_child_at_index(index), depth + 1))), None)

    try:
        desktop = Atspi.get_desktop(0)
        applications = (desktop.get_child_at_index(index)
                        for index in range(desktop.get_child_count()))
        for application in applications:
            if application is not None and application.get_process_id() == pid:
                field = below(application, 0)
                return field is not None and Atspi.Text.get_caret_offset(field) >= 0
    except GLib.Error:
        return False
    return False


def translated_in(program, browser, editor, key, english):
    name = f"{browser.name} {editor}"
    subprocess.run(["xdotool", "key", key], check=True)
    if not check(f"{name}: the editor has the focus, its caret at the end", run_until(
            lambda: browser.showing(editor, ABOVE + "\n" + KOREAN) and
            (browser.name != "firefox" or caret_known(active_pid())), 20), browser.title()):
        return
    pressed_in_place(program, name, browser.shown_text, shown(editor, ABOVE + "\n" + english),
                     shown(editor, ABOVE + "\n" + KOREAN), "ax-select+paste")


def main():
    browsers = [(name, shutil.which(executable)) for name, executable in
                (("chromium", "chromium"), ("firefox", "firefox-esr"))]
    browsers = [(name, executable) for name, executable in browsers if executable]
    if not browsers:
        print("skipped: neither chromium nor firefox-esr is installed (./run test installs them)")
        return 77
    english = english_of(PROGRAM, KOREAN)
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for name, executable in browsers:
                browser = Browser(name, executable)
                try:
                    if check(f"{name}: the page comes up", run_until(
                            lambda: browser.title().startswith("divs: ") and
                            active_pid() is not None, 30), browser.title()):
                        for editor, key in EDITORS:
                            translated_in(program, browser, editor, key, english)
                finally:
                    browser.close()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
