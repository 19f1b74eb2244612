"""What the tests of `tervala desktop` on a real X server share: their checks and verdict, the
program started over the tiny test model, and the child programs they watch."""

import os
import subprocess
import tempfile
import threading

from sni_watcher import run_until

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODEL = os.path.join(SOURCE, "tests", "mt", "data", "tiny")
SETTINGS_TITLE = "온다라 설정"
QUICK_READY_LINE = "com.tolka.tervala app: shortcut 1 Super+Alt+Space via carbon"

failures = []


def check(what, held, detail=""):
    print(("ok      " if held else "FAILED  ") + what + ("" if held else ": " + str(detail)))
    if not held:
        failures.append(what)
    return held


def verdict():
    """The exit status of a test script: 0 when every check held."""
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


class Lines:
    """The lines a child prints, gathered on a thread of their own."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._gather, args=(stream,), daemon=True).start()

    def _gather(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)


def stopped(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def active_pid():
    found = subprocess.run(["xdotool", "getactivewindow", "getwindowpid"], capture_output=True,
                           text=True)
    return int(found.stdout) if found.returncode == 0 and found.stdout.strip() else None


def visible_window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True)
    return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None


def press_quick_shortcut():
    # Held as a person holds it, so that the program's own grab is active during the press.
    subprocess.run(["xdotool", "key", "--delay", "200", "super+alt+space"], check=True)


def english_of(program, korean):
    """What `tervala translate` prints for a line over the tiny model."""
    printed = subprocess.run([program, "translate", "--model-dir", MODEL, korean],
                             capture_output=True, text=True, timeout=60)
    check("`tervala translate` over the tiny model succeeds", printed.returncode == 0,
          printed.stderr)
    english = printed.stdout.rstrip("\n")
    check("the tiny model gives some English", english != "" and english != korean, english)
    return english


class QuickProgram:
    """`tervala desktop` over the tiny model, holding its quick shortcut, its settings window
    (shown at the first start, where no tray host is) closed so that it keeps no focus."""

    def __init__(self, program):
        self.program = program
        self.log = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")
        self.process = None

    def __enter__(self):
        subprocess.run([self.program, "defaults", "write", "modelFolder", MODEL], check=True)
        self.process = subprocess.Popen([self.program, "desktop"], stderr=self.log)
        return self

    def ready(self):
        return check("the program holds its quick shortcut",
                     run_until(lambda: QUICK_READY_LINE in self.log_lines(), 20)) and check(
            "its settings window is out of the way", self._close_settings())

    def log_lines(self):
        """The lines the program has ended so far, read through a handle of their own: the one
        it writes through shares its offset with this one, and a seek there would move its
        writes."""
        with open(self.log.name, encoding="utf-8") as log:
            return [line.rstrip("\n") for line in log if line.endswith("\n")]

    def _close_settings(self):
        if run_until(lambda: visible_window(SETTINGS_TITLE) is not None, 10):
            subprocess.run(["wmctrl", "-i", "-c", visible_window(SETTINGS_TITLE)], check=False)
        return run_until(lambda: visible_window(SETTINGS_TITLE) is None, 10)

    def __exit__(self, *exception):
        check("the program is still running", self.process.poll() is None, self.process.poll())
        stopped(self.process)
        if failures:
            print("\n".join(self.log_lines()))
        return False
