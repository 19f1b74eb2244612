"""What the tests of `tervala desktop` on a real X server share: their checks and verdict, the
program started over the tiny test model, and the child programs they watch."""

import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import threading
import zlib

from gi.repository import Gio, GLib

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


_accessibility_bus = []


def on_accessibility_bus(pid):
    """Whether the process's application has joined the accessibility bus (GTK 4 joins it a
    second or so after its window shows), asked of the bus's registry itself."""
    if not _accessibility_bus:
        session = Gio.bus_get_sync(Gio.BusType.SESSION)
        (address,) = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                       "GetAddress", None, GLib.VariantType("(s)"),
                                       Gio.DBusCallFlags.NONE, 2000, None).unpack()
        _accessibility_bus.append(Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None))
    bus = _accessibility_bus[0]
    (applications,) = bus.call_sync(
        "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
        "GetChildren", None, GLib.VariantType("(a(so))"), Gio.DBusCallFlags.NONE, 2000,
        None).unpack()
    for name, _path in applications:
        try:
            (owner,) = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                     GLib.Variant("(s)", (name,)), GLib.VariantType("(u)"),
                                     Gio.DBusCallFlags.NONE, 2000, None).unpack()
        except GLib.Error:
            continue
        if owner == pid:
            return True
    return False


def visible_window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"],
                           capture_output=True, text=True)
    return found.stdout.split()[0] if found.returncode == 0 and found.stdout.split() else None


def geometry(window):
    """(x, y, width, height) of a window on the screen."""
    shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                           capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in shown.split())
    return tuple(int(values.get(key, -1)) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def shown_windows(pid):
    """The windows of a process that are on the screen, as xdotool names them."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


def tiny_png(width=3, height=2):
    """A real PNG image of a few grey pixels, made without an image library."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    # Each row: filter type 0, then one grey byte a pixel.
    rows = b"".join(b"\0" + bytes([40 * (x + y) for x in range(width)]) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


# What a user may have copied from a web page: text, its markup and an image, each a target.
USER_CLIPBOARD = {
    "text/plain;charset=utf-8": "the user's own clipboard ✓ 😀".encode(),
    "text/html": "<p>the user's <b>own</b> clipboard ✓</p>".encode(),
    "image/png": tiny_png(),
}


def clipboard_target(target):
    """The bytes another program reads from the clipboard for target, or None."""
    try:
        read = subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-o"],
                              capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        return None
    return read.stdout if read.returncode == 0 else None


def clipboard_differences(contents, read=clipboard_target):
    """The targets of contents ({target: bytes}) that the clipboard (as read gives each) does not
    give back byte for byte."""
    return [target for target, data in contents.items() if read(target) != data]


class ClipboardOwner:
    """Another program (GTK 4) holding the clipboard with contents ({target: bytes}), each
    target served as it is, until the block ends."""

    def __init__(self, contents):
        self.contents = contents
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__),
                                         "own-clipboard"], stdin=subprocess.PIPE, text=True)
        self.process.stdin.write(json.dumps(
            {target: base64.b64encode(data).decode() for target, data in self.contents.items()}))
        self.process.stdin.close()
        return self

    def owns(self):
        """Whether every target is served, waited for with a deadline."""
        return run_until(lambda: not clipboard_differences(self.contents), 10)

    def __exit__(self, *exception):
        stopped(self.process)
        return False


def _own_clipboard():
    import gi

    gi.require_version("Gdk", "4.0")
    gi.require_version("Gtk", "4.0")
    from gi.repository import Gdk, GLib, Gtk

    contents = {target: base64.b64decode(data) for target, data in json.load(sys.stdin).items()}
    Gtk.init()
    providers = [Gdk.ContentProvider.new_for_bytes(target, GLib.Bytes.new(data))
                 for target, data in contents.items()]
    Gdk.Display.get_default().get_clipboard().set_content(Gdk.ContentProvider.new_union(providers))
    GLib.MainLoop().run()


def press_quick_shortcut():
    # Held as a person holds it, so that the program's own grab is active during the press.
    subprocess.run(["xdotool", "key", "--delay", "200", "super+alt+space"], check=True)


def undo():
    subprocess.run(["xdotool", "key", "ctrl+z"], check=True)


class X11Tools:
    """What a run does on the X server as a person would: the active window, the clipboard
    another program reads and owns, and the harness's keyboard (XTest). Each desktop of the runs
    has such tools (the Wayland ones in tests/wayland), so that one press-and-check serves all."""

    active_pid = staticmethod(active_pid)
    clipboard_target = staticmethod(clipboard_target)
    clipboard_owner = staticmethod(ClipboardOwner)
    press_quick_shortcut = staticmethod(press_quick_shortcut)
    undo = staticmethod(undo)

    @staticmethod
    def tap(letter):
        subprocess.run(["xdotool", "key", letter], check=True)


X11 = X11Tools()

# How many presses of Ctrl+Z bring the Korean back; 0 where the widget keeps no undo at all.
NO_UNDO = 0


class Field:
    """A field program (gtk_field.py, gtk4_field.py, the Qt field), and the texts it reports."""

    def __init__(self, program, kind, text, caret, tools=X11):
        self.tools = tools
        self.process = subprocess.Popen(program + [kind, text, str(caret)],
                                        stdout=subprocess.PIPE, text=True)
        self.reports = Lines(self.process.stdout)

    def focused(self):
        return run_until(lambda: "ready" in self.reports.snapshot() and
                         self.tools.active_pid() == self.process.pid and
                         on_accessibility_bus(self.process.pid), 15)

    def texts(self):
        return [json.loads(line) for line in self.reports.snapshot() if line != "ready"]

    def text_now(self):
        texts = self.texts()
        return texts[-1] if texts else None

    def shows(self, text, seconds=20):
        """Whether the field's latest text becomes text within the deadline."""
        return run_until(lambda: self.text_now() == text, seconds)


def _undone(name, text_now, steps, untouched, translated, caret, tools):
    if steps == NO_UNDO:
        # A key typed after Ctrl+Z shows that the field has taken the undo and kept the English.
        tools.undo()
        tools.tap("x")
        typed = translated[:caret] + "x" + translated[caret:]
        check(f"{name}: Ctrl+Z changes nothing in a field without undo",
              run_until(lambda: text_now() == typed, 10), (typed, text_now()))
        return
    for step in range(1, steps):
        shown = text_now()
        tools.undo()
        check(f"{name}: Ctrl+Z {step} of {steps} undoes only a part",
              run_until(lambda: text_now() != shown, 10) and text_now() != untouched, text_now())
    tools.undo()
    check(f"{name}: Ctrl+Z {steps} of {steps} brings the Korean back",
          run_until(lambda: text_now() == untouched, 10), text_now())


def pressed_in_place(program, name, text_now, translated, untouched, route=None, wait=20,
                     undo_steps=1, caret=None, tools=X11):
    """Presses the quick shortcut while another program holds text, markup and an image, then
    checks that the field holds the translation, the press took route (where given), the
    clipboard is as it was and the toolkit's undo brings the Korean back in undo_steps (caret:
    where a key typed after the translation lands, for a field without undo). text_now reads
    what the field shows."""
    runs = len(program.routes_taken())
    differences = lambda: clipboard_differences(USER_CLIPBOARD, tools.clipboard_target)  # noqa: E731
    with tools.clipboard_owner(USER_CLIPBOARD) as owner:
        if not check(f"{name}: another program holds text, markup and an image", owner.owns(),
                     differences()):
            return
        tools.press_quick_shortcut()
        check(f"{name}: the Korean line is translated in its place",
              run_until(lambda: text_now() == translated, wait), (translated, text_now()))
        if route:
            check(f"{name}: the run took the route {route}",
                  run_until(lambda: program.routes_taken()[runs:] == [route], 5),
                  program.routes_taken()[runs:])
        check(f"{name}: every type of the clipboard is as it was, byte for byte",
              run_until(lambda: not differences(), 5), differences())
    _undone(name, text_now, undo_steps, untouched, translated, caret, tools)


def translated_in_field(program, case, english, tools=X11):
    """A field program started on a case of the quick runs' table, (name, field program, kind,
    text before the segment, segment, text after the caret, undo steps), pressed and checked."""
    name, field_program, kind, before, segment, after, steps = case
    korean = before + segment + after
    field = Field(field_program, kind, korean, len(before + segment), tools)
    try:
        if check(f"{name}: the field has the focus", field.focused(),
                 (field.reports.snapshot(), tools.active_pid(), field.process.pid)):
            pressed_in_place(program, name, field.text_now, before + english + after, korean,
                             undo_steps=steps, caret=len(before + english), tools=tools)
    finally:
        stopped(field.process)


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
        """The lines the program has ended so far. Read through a handle of its own: the one the
        program writes through shares its offset, and a seek there would move its writes."""
        with open(self.log.name, encoding="utf-8") as log:
            return [line.rstrip("\n") for line in log if line.endswith("\n")]

    def routes_taken(self):
        """The route of each press so far, from the program's "done in" lines."""
        return [line.rpartition(" route=")[2] for line in self.log_lines() if " done in " in line]

    def _close_settings(self):
        if run_until(lambda: visible_window(SETTINGS_TITLE) is not None, 10):
            subprocess.run(["wmctrl", "-i", "-c", visible_window(SETTINGS_TITLE)], check=False)
        return run_until(lambda: visible_window(SETTINGS_TITLE) is None, 10)

    def quit(self):
        """Asks the program to end as a session ending does (SIGTERM); whether it ended."""
        self.quitting = True
        self.process.terminate()
        return run_until(lambda: self.process.poll() is not None, 10)

    def __exit__(self, *exception):
        if not getattr(self, "quitting", False):
            check("the program is still running", self.process.poll() is None,
                  self.process.poll())
        stopped(self.process)
        if failures:
            print("\n".join(self.log_lines()))
        return False


if __name__ == "__main__" and sys.argv[1:] == ["own-clipboard"]:
    _own_clipboard()
