"""A syllable still in composition on a real X server: `tervala desktop` commits it and
translates it with the rest of the line.

    harness.sh /usr/bin/python3 tests/e2e/composition_test.py build/debug/tervala

Each input method framework installed (IBus, fcitx5) runs in turn with its Hangul engine, and a
GTK 3 entry takes its keys through the framework's input module. The Korean line is typed key by
key through XTest, so that its last syllable is still being composed (not yet in the field's
text) when the quick shortcut is pressed. The field must then hold what `tervala translate`
prints for the whole line, and the user must go on typing Hangul afterwards. On X11 the shortcut's keyboard
grab takes the focus from the field for a moment, which alone makes IBus commit; a switch of its
engine would start ibus-hangul over in Latin mode, so none may happen there. fcitx5 is committed
by the program itself, through the plain layout and back, as the switches seen show.

Set TERVALA_COMPOSITION_SCREENSHOTS to a folder to keep a picture of the screen before each
press, where the syllable in composition shows marked."""

import glob
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Gio, GLib, _ = required(Gio=None, GLib=None, Gtk="3.0")
from desktop_run import (SOURCE, Lines, QuickProgram, active_pid, check, english_of,  # noqa: E402
                         press_quick_shortcut, stopped, verdict)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
FIELD_APP = os.path.join(SOURCE, "tests", "e2e", "gtk_field.py")
KOREAN = "안녕하세요"
# 안녕하세요 on the 2-set layout: the last syllable, 요, stays in composition.
KEYS = "d k s s u d g k t p d y".split()
COMMITTED_BEFORE_PRESS = "안녕하세"
IN_COMPOSITION = "요"
# 가 and a space, which ends the syllable.
KEYS_AFTER = ["r", "k", "space"]
TYPED_AFTER = "가 "


def missing(tools, files):
    for tool in tools:
        if shutil.which(tool) is None:
            return tool
    for package, pattern in files:
        if not glob.glob(pattern):
            return package
    return None


def ibus(*arguments):
    return subprocess.run(["ibus", *arguments], capture_output=True, text=True, timeout=10)


class IBus:
    """ibus-daemon as a child of this script, which outlives the test (the daemon exits when its
    parent does). The Hangul engine starts in Latin mode, as it does for a user, and Shift+Space
    turns Hangul on in the field. The engines it switches to are told by its GlobalEngineChanged
    signal."""

    name = "ibus"
    im_module = "ibus"
    plain_engine = "xkb:us::eng"
    commit_switches = []

    @staticmethod
    def missing():
        return missing(("ibus-daemon", "ibus"),
                       (("ibus-gtk3", "/usr/lib/*/gtk-3.0/3.0.0/immodules/im-ibus.so"),
                        ("ibus-hangul", "/usr/share/ibus/component/hangul.xml")))

    def __enter__(self):
        self.seen = []
        self.daemon = subprocess.Popen(["ibus-daemon", "--replace", "--panel=disable"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Started on the plain layout, then Hangul chosen, as a person's desktop starts.
        check("ibus: the daemon answers",
              run_until(lambda: ibus("engine", self.plain_engine).returncode == 0, 20)
              and ibus("engine", "hangul").returncode == 0)
        self._bus = Gio.DBusConnection.new_for_address_sync(
            ibus("address").stdout.strip(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._bus.signal_subscribe(None, "org.freedesktop.IBus", "GlobalEngineChanged",
                                   "/org/freedesktop/IBus", None, Gio.DBusSignalFlags.NONE,
                                   lambda *signal: self.seen.append(signal[5].unpack()[0]))
        return self

    def engine(self):
        return ibus("engine").stdout.strip()

    def choose_hangul(self):
        keys(["shift+space"])
        return True

    def __exit__(self, *exception):
        if not self._bus.is_closed():
            self._bus.close_sync(None)
        ibus("exit")
        stopped(self.daemon)
        return False


class Fcitx5:
    """fcitx5 with the US keyboard and Hangul in its group; Hangul is chosen once the field has
    the focus, as a person chooses it there. fcitx5 sends no signal when it switches, so the
    switches are the SetCurrentIM calls a monitor of the session bus sees."""

    name = "fcitx5"
    im_module = "fcitx"
    plain_engine = "keyboard-us"
    commit_switches = [plain_engine, "hangul"]
    PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=hangul
Layout=

[GroupOrder]
0=Default
"""

    @staticmethod
    def missing():
        return missing(("fcitx5",),
                       (("fcitx5-frontend-gtk3", "/usr/lib/*/gtk-3.0/3.0.0/immodules/im-fcitx5.so"),
                        ("fcitx5-hangul", "/usr/lib/*/fcitx5/hangul.so")))

    def __enter__(self):
        self.seen = []
        folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "profile"), "w") as profile:
            profile.write(self.PROFILE)
        self.daemon = subprocess.Popen(["fcitx5"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        check("fcitx5: the daemon answers",
              run_until(lambda: self._controller("State").returncode == 0, 20))
        self._monitor = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self._monitor.add_filter(self._saw)
        self._monitor.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
            "BecomeMonitor", GLib.Variant("(asu)", (["type='method_call',member='SetCurrentIM'"],
                                                    0)), None, Gio.DBusCallFlags.NONE, 5000,
            None)
        return self

    def _saw(self, connection, message, incoming):
        if not incoming or message.get_message_type() != Gio.DBusMessageType.METHOD_CALL:
            return message
        if message.get_member() == "SetCurrentIM":
            self.seen.append(message.get_body().unpack()[0])
        # Kept from the connection, which would answer it, and a monitor must never send.
        return None

    def _controller(self, method, *arguments):
        return subprocess.run(["gdbus", "call", "--session", "--dest", "org.fcitx.Fcitx5",
                               "--object-path", "/controller", "--method",
                               "org.fcitx.Fcitx.Controller1." + method, *arguments],
                              capture_output=True, text=True, timeout=10)

    def engine(self):
        # gdbus prints ('hangul',); the engine is '' while no field has the focus.
        return self._controller("CurrentInputMethod").stdout.strip()[2:-3]

    def choose_hangul(self):
        # Once fcitx5 has seen the field take the focus, which comes a moment after the window's.
        return run_until(lambda: self.engine() != "" and self._controller(
            "SetCurrentIM", "hangul").returncode == 0 and self.engine() == "hangul", 5)

    def __exit__(self, *exception):
        if not self._monitor.is_closed():
            self._monitor.close_sync(None)
        stopped(self.daemon)
        return False


FRAMEWORKS = [IBus, Fcitx5]


def keys(names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)


def screenshot(name):
    folder = os.environ.get("TERVALA_COMPOSITION_SCREENSHOTS")
    if folder and shutil.which("import"):
        subprocess.run(["import", "-window", "root", os.path.join(folder, name + ".png")],
                       check=False)


def translate_composition(framework, english):
    name = framework.name
    environment = dict(os.environ, GTK_IM_MODULE=framework.im_module)
    field = subprocess.Popen([sys.executable, FIELD_APP, "entry", "", "0"],
                             stdout=subprocess.PIPE, text=True, env=environment)
    try:
        reports = Lines(field.stdout)
        if not check(f"{name}: the field has the focus",
                     run_until(lambda: "ready" in reports.snapshot() and active_pid() == field.pid,
                               10), (reports.snapshot(), active_pid(), field.pid)):
            return
        if not check(f"{name}: the engine is Hangul", framework.choose_hangul()
                     and framework.engine() == "hangul", framework.engine()):
            return
        keys(KEYS)
        composing = ["preedit " + json.dumps(IN_COMPOSITION)]
        if not check(f"{name}: typing leaves the last syllable in composition, outside the text",
                     run_until(lambda: reports.snapshot()[-1:] == composing, 10)
                     and json.dumps(COMMITTED_BEFORE_PRESS) in reports.snapshot(),
                     reports.snapshot()):
            return
        screenshot(name)
        framework.seen.clear()
        press_quick_shortcut()
        translated = json.dumps(english)
        check(f"{name}: the field then holds the English of the whole line, composition included",
              run_until(lambda: translated in reports.snapshot(), 20),
              (english, reports.snapshot()))
        check(f"{name}: the engines switched to commit are {framework.commit_switches}",
              run_until(lambda: framework.seen == framework.commit_switches, 5), framework.seen)
        check(f"{name}: the engine is Hangul again", framework.engine() == "hangul",
              framework.engine())
        keys(KEYS_AFTER)
        check(f"{name}: the user goes on typing Hangul",
              run_until(lambda: json.dumps(english + TYPED_AFTER) in reports.snapshot(), 10),
              reports.snapshot())
    finally:
        stopped(field)


def main():
    if shutil.which("xdotool") is None:
        print("skipped: xdotool is not installed (./run test installs it)")
        return 77
    runnable = []
    for framework in FRAMEWORKS:
        if framework.missing():
            print(f"{framework.name} skipped: {framework.missing()} is not installed")
        else:
            runnable.append(framework)
    if not runnable:
        print("skipped: neither IBus nor fcitx5 with Hangul is installed (./run test installs them)")
        return 77
    english = english_of(PROGRAM, KOREAN)
    # One program for all, which follows each framework as it comes and goes.
    with QuickProgram(PROGRAM) as program:
        if program.ready():
            for framework in runnable:
                with framework() as running:
                    translate_composition(running, english)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
