"""The quick shortcut on a real X server in terminals: xterm (not on the accessibility bus, known
by its window's class), xfce4-terminal (VTE) and Konsole (both known by their accessibility role).

    harness.sh /usr/bin/python3 tests/e2e/terminals_test.py build/debug/tervala

In each, a program runs (terminal_child.py) that shows a Korean line, has a command line typed
into it, and records every byte and signal it gets. The press must be refused with its message
and send nothing: the program still runs, got no signal and no byte beyond what was typed, and
every target of the clipboard is as it was."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import (USER_CLIPBOARD, ClipboardOwner, QuickProgram, active_pid,  # noqa: E402
                         check, clipboard_differences, press_quick_shortcut, stopped, verdict,
                         visible_window)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
CHILD = ["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                          "terminal_child.py")]
REFUSED = "터미널에서는 쓸 수 없습니다"
TYPED = "echo abc"

# (name, the terminal's command before the program it runs, the route that refuses)
TERMINALS = [
    ("xterm", ["xterm", "-e"], "keyboard"),
    ("xfce4_terminal", ["xfce4-terminal", "--disable-server", "-x"], "ax"),
    ("konsole", ["konsole", "--separate", "-e"], "ax"),
]


class Recorded:
    """What the program in the terminal recorded: its process, the bytes and the signals."""

    def __init__(self, path):
        self.path = path

    def entries(self):
        try:
            with open(self.path, encoding="utf-8") as record:
                return [json.loads(line) for line in record if line.endswith("\n")]
        except FileNotFoundError:
            return []

    def pid(self):
        return next((entry["ready"] for entry in self.entries() if "ready" in entry), None)

    def received(self):
        return "".join(entry["bytes"] for entry in self.entries() if "bytes" in entry)

    def signals(self):
        return [entry["signal"] for entry in self.entries() if "signal" in entry]

    def runs(self):
        """Alive and not stopped (a zombie or a stopped process is neither)."""
        try:
            with open(f"/proc/{self.pid()}/stat", encoding="utf-8") as stat:
                return stat.read().rpartition(")")[2].split()[0] in ("R", "S")
        except (FileNotFoundError, TypeError):
            return False


def ended_runs(program):
    return [line.rpartition(" route=")[2] for line in program.log_lines() if " done in " in line]


def refused_in(program, name, command, route):
    folder = tempfile.TemporaryDirectory()
    recorded = Recorded(os.path.join(folder.name, "record"))
    terminal = subprocess.Popen(command + CHILD + [recorded.path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    try:
        if not check(f"{name}: the program runs in the terminal, which has the focus", run_until(
                lambda: recorded.pid() is not None and active_pid() == terminal.pid, 30),
                (recorded.entries(), active_pid(), terminal.pid)):
            return
        subprocess.run(["xdotool", "type", TYPED], check=True)
        if not check(f"{name}: the program gets the typed command line",
                     run_until(lambda: recorded.received() == TYPED, 10), recorded.received()):
            return
        runs = len(ended_runs(program))
        with ClipboardOwner(USER_CLIPBOARD) as owner:
            if not check(f"{name}: another program holds text, markup and an image",
                         owner.owns(), clipboard_differences(USER_CLIPBOARD)):
                return
            press_quick_shortcut()
            check(f"{name}: the press is refused on the route {route}",
                  run_until(lambda: ended_runs(program)[runs:] == [route], 10),
                  ended_runs(program)[runs:])
            check(f"{name}: the toast says {REFUSED}",
                  run_until(lambda: visible_window(REFUSED) is not None, 5))
            check(f"{name}: every target of the clipboard is as it was, byte for byte",
                  not clipboard_differences(USER_CLIPBOARD), clipboard_differences(USER_CLIPBOARD))
        # Any key sent would have reached the program by the time the toast shows; a moment
        # more for a terminal that is slow to pass it on.
        run_until(lambda: recorded.received() != TYPED or recorded.signals(), 0.5)
        check(f"{name}: the program got no key beyond the command line",
              recorded.received() == TYPED, recorded.received())
        check(f"{name}: the program got no signal", recorded.signals() == [], recorded.signals())
        check(f"{name}: the program still runs", recorded.runs())
    finally:
        stopped(terminal)
        folder.cleanup()


def main():
    present = [each for each in TERMINALS if shutil.which(each[1][0])]
    if not present:
        print("skipped: no terminal is installed (./run test installs them)")
        return 77
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for name, command, route in present:
                refused_in(program, name, command, route)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
