"""A syllable still in composition on a real X server: `tervala desktop` commits it and
translates it with the rest of the line.

    harness.sh /usr/bin/python3 tests/desktop/composition_test.py build/debug/tervala

IBus runs with its Hangul engine in Hangul mode, and a GTK 3 entry takes its keys through the
IBus input module. The Korean line is typed key by key through XTest, so that its last syllable
is still being composed (not yet in the field's text) when a run starts. The field must then
hold what `tervala translate` prints for the whole line, and the user must go on typing Hangul
afterwards. On X11 any keyboard grab (the shortcut's, the secure-input check's) takes the focus
from the field for a moment, which alone makes IBus Hangul commit; so the engines IBus reports
during the press show that the program itself committed, through the plain layout and back.

Set TERVALA_COMPOSITION_SCREENSHOT to a file name to keep a picture of the screen before the
press, where the syllable in composition shows underlined."""

import glob
import json
import os
import shutil
import subprocess
import sys

try:
    import gi

    gi.require_version("Gtk", "3.0")
    from gi.repository import Gio, Gtk  # noqa: F401
except (ImportError, ValueError):
    print("skipped: python3-gi with GTK 3 is not installed (./run test installs it)")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_run import (SOURCE, Lines, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         press_quick_shortcut, stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
FIELD_APP = os.path.join(SOURCE, "tests", "linux", "gtk_field.py")
KOREAN = "안녕하세요"
# 안녕하세요 on the 2-set layout: the last syllable, 요, stays in composition.
KEYS = "d k s s u d g k t p d y".split()
COMMITTED_BEFORE_PRESS = "안녕하세"
IN_COMPOSITION = "요"
# 가 and a space, which ends the syllable.
KEYS_AFTER = ["r", "k", "space"]
TYPED_AFTER = "가 "
PLAIN_ENGINE = "xkb:us::eng"


def missing_part():
    for tool in ("ibus-daemon", "ibus", "gsettings", "xdotool"):
        if shutil.which(tool) is None:
            return tool
    if not glob.glob("/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so"):
        return "ibus-gtk3"
    if not glob.glob("/usr/share/ibus/component/hangul.xml"):
        return "ibus-hangul"
    return None


def ibus(*arguments):
    return subprocess.run(["ibus", *arguments], capture_output=True, text=True, timeout=10)


def engine():
    return ibus("engine").stdout.strip()


def start_ibus():
    """ibus-daemon as a child of this script, which outlives the test (the daemon exits when its
    parent does), with the Hangul engine typing Hangul from its start."""
    subprocess.run(["gsettings", "set", "org.freedesktop.ibus.engine.hangul",
                    "initial-input-mode", "hangul"], check=True)
    daemon = subprocess.Popen(["ibus-daemon", "--replace", "--panel=disable"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check("ibus-daemon answers", run_until(lambda: ibus("engine", "hangul").returncode == 0, 20))
    check("its engine is Hangul", run_until(lambda: engine() == "hangul", 5), engine())
    return daemon


class EngineWatch:
    """The engines IBus switches to, as its GlobalEngineChanged signal tells them."""

    def __init__(self):
        self.seen = []
        self._bus = Gio.DBusConnection.new_for_address_sync(
            ibus("address").stdout.strip(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._bus.signal_subscribe(None, "org.freedesktop.IBus", "GlobalEngineChanged",
                                   "/org/freedesktop/IBus", None, Gio.DBusSignalFlags.NONE,
                                   lambda *signal: self.seen.append(signal[5].unpack()[0]))


def keys(names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def screenshot():
    target = os.environ.get("TERVALA_COMPOSITION_SCREENSHOT")
    if target and shutil.which("import"):
        subprocess.run(["import", "-window", "root", target], check=False)


def translate_composition(english, engines):
    environment = dict(os.environ, GTK_IM_MODULE="ibus")
    field = subprocess.Popen([sys.executable, FIELD_APP, "entry", "", "0"],
                             stdout=subprocess.PIPE, text=True, env=environment)
    try:
        reports = Lines(field.stdout)
        if not check("the field has the focus",
                     run_until(lambda: "ready" in reports.snapshot() and active_pid() == field.pid,
                               10), (reports.snapshot(), active_pid(), field.pid)):
            return
        keys(KEYS)
        composing = ["preedit " + json.dumps(IN_COMPOSITION)]
        if not check("typing leaves the last syllable in composition, outside the field's text",
                     run_until(lambda: reports.snapshot()[-1:] == composing, 10)
                     and json.dumps(COMMITTED_BEFORE_PRESS) in reports.snapshot(),
                     reports.snapshot()):
            return
        screenshot()
        engines.seen.clear()
        press_quick_shortcut()
        translated = json.dumps(english)
        check("the field then holds the English of the whole line, composition included",
              run_until(lambda: translated in reports.snapshot(), 20), (english,
                                                                         reports.snapshot()))
        check("the program committed through the plain layout and back",
              run_until(lambda: engines.seen == [PLAIN_ENGINE, "hangul"], 5), engines.seen)
        check("the engine is Hangul again", engine() == "hangul", engine())
        keys(KEYS_AFTER)
        check("the user goes on typing Hangul",
              run_until(lambda: json.dumps(english + TYPED_AFTER) in reports.snapshot(), 10),
              reports.snapshot())
    finally:
        stopped(field)


def main():
    missing = missing_part()
    if missing:
        print(f"skipped: {missing} is not installed (./run test installs it)")
        return 77
    english = english_of(PROGRAM, KOREAN)
    daemon = start_ibus()
    engines = EngineWatch()
    try:
        with QuickProgram(PROGRAM) as program:
            if program.ready():
                translate_composition(english, engines)
    finally:
        ibus("exit")
        stopped(daemon)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
