"""The quick shortcut on a real X server where a field cannot be read the usual way:

    harness.sh /usr/bin/python3 tests/e2e/refusals_test.py build/debug/tervala

A password field is refused with its message; a field of an application that never joined the
accessibility bus is translated through the keys; an application stopped while it has the focus
ends the press within one timeout with nothing written and no key sent, its message by its window,
and is translated by a press once it runs again, and so is a stopped one off the bus; a program started while accessibility was off is named when the user switches it on from
the settings window. Whatever happens, the field keeps its text unless it was translated, and the clipboard is
what it was before."""

import json
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Atspi, Gdk, Gtk = required(Atspi="2.0", Gdk="3.0", Gtk="3.0")
from desktop_run import (SOURCE, Lines, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         geometry, press_quick_shortcut, stopped, verdict, visible_window)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
FIELD_APP = os.path.join(SOURCE, "tests", "e2e", "gtk_field.py")
KOREAN = "안녕하세요 세계"
CLIPBOARD_TEXT = "the user's own clipboard ✓"
PASSWORD_REFUSED = "비밀번호 칸에서는 쓸 수 없습니다"
NOT_ANSWERING = "프로그램이 응답하지 않아 그대로 두었습니다"
RUN_ENDED = re.compile(r"done in (\d+)ms mode=1 app=\S+ route=(\S+)$")
# A stopped application costs the run one messaging timeout (0.5 s) at its first unanswered
# question, then the run ends; and a margin.
STOPPED_RUN_LIMIT_MS = 500 + 300


class Field:
    """A GTK 3 field of its own process, with the clipboard the user had before the press."""

    def __init__(self, kind, environment):
        self.process = subprocess.Popen(
            [sys.executable, FIELD_APP, kind, KOREAN, str(len(KOREAN))],
            stdout=subprocess.PIPE, text=True, env={**os.environ, **environment})
        self.reports = Lines(self.process.stdout)
        self.clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)

    def focused(self, name):
        return check(f"{name}: the field has the focus", run_until(
            lambda: "ready" in self.reports.snapshot() and active_pid() == self.process.pid, 10),
            (self.reports.snapshot(), active_pid(), self.process.pid))

    def hold_clipboard(self):
        self.clipboard.set_text(CLIPBOARD_TEXT, -1)
        self.clipboard.store()

    def changes(self):
        return [json.loads(line) for line in self.reports.snapshot() if line != "ready"]

    def check_clipboard(self, name, when=""):
        check(f"{name}: the clipboard is as it was" + (" " + when if when else ""), run_until(
            lambda: self.clipboard.wait_for_text() == CLIPBOARD_TEXT, 5),
            self.clipboard.wait_for_text())


def pressed(program, name):
    """Presses the shortcut and waits for the line that ends the run: (milliseconds, route)."""
    before = len(ended_runs(program))
    press_quick_shortcut()
    if not check(f"{name}: the run ends", run_until(lambda: len(ended_runs(program)) > before, 20),
                 program.log_lines()[-3:]):
        return None, None
    return ended_runs(program)[before]


def ended_runs(program):
    found = (RUN_ENDED.search(line) for line in program.log_lines())
    return [(int(match[1]), match[2]) for match in found if match]


def toast_says(name, message):
    check(f"{name}: the toast says {message}",
          run_until(lambda: visible_window(message) is not None, 5))


def on_accessibility_bus(pid):
    desktop = Atspi.get_desktop(0)
    return any(desktop.get_child_at_index(index).get_process_id() == pid
               for index in range(desktop.get_child_count()))


def password_refused(name, program, field, _english):
    _, route = pressed(program, name)
    toast_says(name, PASSWORD_REFUSED)
    check(f"{name}: refused before anything is written", route == "ax", route)
    check(f"{name}: the field keeps its text", field.changes() == [], field.changes())
    field.check_clipboard(name)


def translated_by_keys(name, program, field, english):
    check(f"{name}: the application is not on the accessibility bus",
          not on_accessibility_bus(field.process.pid))
    _, route = pressed(program, name)
    check(f"{name}: the keyboard route translates the line",
          run_until(lambda: field.changes() == [english], 10), field.changes())
    check(f"{name}: through the keys", route == "keyboard", route)
    field.check_clipboard(name)


def stopped_then_resumed(refused_route, next_route):
    """A stopped application: the press is refused on refused_route with no key sent, and once
    it runs again the next press translates on next_route."""
    def case(name, program, field, english):
        window = geometry(visible_window_of(field.process.pid))
        # Away from the field, so that a message at the mouse shows as misplaced.
        subprocess.run(["xdotool", "mousemove", "1270", "790"], check=True)
        os.kill(field.process.pid, signal.SIGSTOP)
        try:
            elapsed, route = pressed(program, name)
            check(f"{name}: the run ends within the timeout",
                  elapsed is not None and elapsed <= STOPPED_RUN_LIMIT_MS, elapsed)
            check(f"{name}: refused on the {refused_route} route, sending no keys",
                  route == refused_route, route)
            toast_says(name, NOT_ANSWERING)
            toast = visible_window(NOT_ANSWERING)
            check(f"{name}: the message stands by the application's window, not at the mouse",
                  toast is not None and near(geometry(toast), window),
                  (window, toast and geometry(toast)))
            field.check_clipboard(name, "while the application is stopped")
        finally:
            os.kill(field.process.pid, signal.SIGCONT)
        # Keys sent while it was stopped would reach it now and select the line, which it would
        # then offer as the primary selection.
        primary = Gtk.Clipboard.get(Gdk.SELECTION_PRIMARY)
        check(f"{name}: once it runs again, no key sent while it was stopped selects its line",
              not run_until(lambda: primary.wait_for_text() == KOREAN, 1),
              primary.wait_for_text())
        check(f"{name}: and its field keeps its text", field.changes() == [], field.changes())
        field.check_clipboard(name, "once it runs again")
        _, route = pressed(program, name + " again")
        check(f"{name}: the next press translates",
              run_until(lambda: field.changes() == [english], 10), field.changes())
        check(f"{name}: on the {next_route} route", route == next_route, route)
        field.check_clipboard(name, "after the next press")
    return case


def visible_window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def near(toast, window):
    """A toast within the window's upper part: (x, y, width, height) each."""
    return (window[0] <= toast[0] < window[0] + window[2] and
            window[1] <= toast[1] < window[1] + min(window[3], 200))


# (name, field kind, environment of the field's application, what is pressed and seen)
CASES = [
    ("password_field", "password", {}, password_refused),
    ("no_accessibility", "entry", {"NO_AT_BRIDGE": "1"}, translated_by_keys),
    ("stopped_application", "entry", {}, stopped_then_resumed("ax", "ax-select+paste")),
    # Off the accessibility bus no question can go unanswered: the workspace tells it is stopped.
    ("stopped_off_the_bus", "entry", {"NO_AT_BRIDGE": "1"},
     stopped_then_resumed("keyboard", "keyboard")),
]


def set_accessibility(enabled):
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                    "org.a11y.Status", "IsEnabled", "<true>" if enabled else "<false>"],
                   check=True, capture_output=True)


def button_of(pid, label):
    """The push button of a program's windows that carries label, over AT-SPI."""
    def below(node, depth):
        if node is None or depth > 30:
            return None
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == label:
            return node
        return next((found for index in range(node.get_child_count())
                     if (found := below(node.get_child_at_index(index), depth + 1))), None)

    desktop = Atspi.get_desktop(0)
    applications = (desktop.get_child_at_index(index) for index in range(desktop.get_child_count()))
    return next((below(application, 0) for application in applications
                 if application.get_process_id() == pid), None)


def off_the_bus_named_when_switched_on():
    """A program started while accessibility was off stays off the bus; switching accessibility
    on from the settings window names it in the log."""
    name = "switched_on"
    set_accessibility(False)
    field = Field("entry", {"NO_AT_BRIDGE": "1"})
    try:
        check(f"{name}: the program off the bus shows its window",
              run_until(lambda: "ready" in field.reports.snapshot(), 10))
        with QuickProgram(PROGRAM) as program:
            found = []
            if check(f"{name}: the settings window offers to switch accessibility on", run_until(
                    lambda: found.append(button_of(program.process.pid, "설정 열기")) or found[-1],
                    20)):
                found[-1].do_action(0)
            wanted = "must be started again to be seen: Gtk_field.py"
            check(f"{name}: the log names the program that is not on the bus", run_until(
                lambda: any(line.endswith(wanted) for line in program.log_lines()), 5))
    finally:
        stopped(field.process)
        set_accessibility(True)


def main():
    english = english_of(PROGRAM, KOREAN)
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for name, kind, environment, case in CASES:
                field = Field(kind, environment)
                try:
                    if field.focused(name):
                        field.hold_clipboard()
                        case(name, program, field, english)
                finally:
                    stopped(field.process)
    off_the_bus_named_when_switched_on()
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
