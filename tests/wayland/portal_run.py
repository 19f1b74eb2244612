"""What the runs of `tervala desktop` on GNOME and KDE Plasma share (tests/wayland/desktops.sh,
inside tests/wayland/portal_session.sh): the active window from the accessibility bus, the
harness's keyboards (mutter's own remote-desktop session on GNOME, KWin's EIS on Plasma), the
clipboard as another program reads and owns it (mutter's remote-desktop clipboard on GNOME,
data-control on Plasma), and the answers to the portals' first-run dialogs."""

import ctypes
import json
import os
import select
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from desktop_run import QUICK_READY_LINE, SETTINGS_TITLE, QuickProgram, check, run_until  # noqa: E402
from sway_run import ClipboardOwner, clipboard_target  # noqa: E402

# evdev codes of the keys the runs press.
KEY_ESC, KEY_LEFTCTRL, KEY_Z, KEY_X, KEY_LEFTALT, KEY_SPACE, KEY_F4, KEY_LEFTMETA = (
    1, 29, 44, 45, 56, 57, 62, 125)
LETTERS = {"x": KEY_X, "z": KEY_Z}
# A pause in a list of presses: the shortcut is held as a person holds it, so that the desktop
# sees it down before it goes up.
HOLD = None
HOLD_SECONDS = 0.1
QUICK_SHORTCUT = [(KEY_LEFTMETA, True), (KEY_LEFTALT, True), (KEY_SPACE, True), HOLD,
                  (KEY_SPACE, False), (KEY_LEFTALT, False), (KEY_LEFTMETA, False)]
UNDO = [(KEY_LEFTCTRL, True), (KEY_Z, True), (KEY_Z, False), (KEY_LEFTCTRL, False)]


def _states(accessible):
    try:
        return accessible.get_state_set()
    except GLib.Error:
        return None


def active_pid():
    """The process of the application whose frame the accessibility bus marks active."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        try:
            frames = [application.get_child_at_index(child)
                      for child in range(application.get_child_count())]
            for frame in frames:
                states = frame and _states(frame)
                if states and states.contains(Atspi.StateType.ACTIVE):
                    return application.get_process_id()
        except GLib.Error:
            continue
    return None


def active_frame(pid):
    """The name of the process's active frame, or None."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        try:
            if application.get_process_id() != pid:
                continue
            for child in range(application.get_child_count()):
                frame = application.get_child_at_index(child)
                states = frame and _states(frame)
                if states and states.contains(Atspi.StateType.ACTIVE):
                    return frame.get_name()
        except GLib.Error:
            continue
    return None


def _plain(name):
    # GTK names a button by its mnemonic: "_Share".
    return (name or "").replace("_", "").strip().lower()


# AT-SPI 2.46 (Debian 12) has no BUTTON role of its own.
BUTTON_ROLES = tuple(getattr(Atspi.Role, role) for role in
                     ("PUSH_BUTTON", "CHECK_BOX", "TOGGLE_BUTTON", "BUTTON")
                     if hasattr(Atspi.Role, role))


def _button(name):
    desktop = Atspi.get_desktop(0)
    wanted = _plain(name)

    def walk(accessible, depth):
        if accessible is None or depth > 25:
            return None
        try:
            if (accessible.get_role() in BUTTON_ROLES
                    and _plain(accessible.get_name()) == wanted
                    and accessible.get_n_actions() > 0):
                return accessible
            for index in range(min(accessible.get_child_count(), 300)):
                found = walk(accessible.get_child_at_index(index), depth + 1)
                if found:
                    return found
        except GLib.Error:
            return None
        return None

    for index in range(desktop.get_child_count()):
        found = walk(desktop.get_child_at_index(index), 0)
        if found:
            return found
    return None


def _checked(accessible):
    states = _states(accessible)
    return bool(states) and states.contains(Atspi.StateType.CHECKED)


def answered(buttons, seconds=15):
    """Answers a dialog as a person does, its named buttons in turn: a check box is ticked (left
    as it is when already ticked, and seen ticked before going on), any other button pressed.
    Whether the dialog came up within the deadline and took each answer."""
    found = []
    if not run_until(lambda: found.append(_button(buttons[0])) or found[-1] is not None, seconds):
        return False
    for name in buttons:
        button = _button(name)
        if button is None:
            return False
        if button.get_role() != Atspi.Role.CHECK_BOX:
            button.do_action(0)
        elif not _checked(button):
            button.do_action(0)
            if not run_until(lambda: _checked(_button(name)), 5):
                return False
    return True


def any_button(buttons):
    return any(_button(name) for name in buttons)


def _session_bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION)


def _read_all(descriptor):
    # mutter hands out non-blocking pipes; the whole transfer is wanted.
    os.set_blocking(descriptor, True)
    chunks = []
    with os.fdopen(descriptor, "rb") as stream:
        while True:
            chunk = stream.read(65536)
            if not chunk:
                return b"".join(chunks)
            chunks.append(chunk)


MUTTER = "org.gnome.Mutter.RemoteDesktop"


class MutterSession:
    """A session of mutter's own remote desktop (no portal, no dialog): a keyboard on the seat
    and the clipboard, as a test harness stands in for the user."""

    def __init__(self):
        self.bus = _session_bus()
        # The shell names its service a moment after its Wayland socket appears.
        created = []

        def create():
            try:
                created.append(self.bus.call_sync(
                    MUTTER, "/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", None,
                    GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0])
            except GLib.Error:
                return False
            return True

        if not run_until(create, 15):
            raise RuntimeError("mutter offers no remote-desktop session")
        self.path = created[0]
        self._call("Start")
        self._call("EnableClipboard", GLib.Variant("(a{sv})", ({},)))

    def _call(self, method, arguments=None, reply=None):
        return self.bus.call_sync(MUTTER, self.path, MUTTER + ".Session", method, arguments,
                                  reply, Gio.DBusCallFlags.NONE, 5000, None)

    def keys(self, presses):
        for press in presses:
            if press is HOLD:
                time.sleep(HOLD_SECONDS)
            else:
                self._call("NotifyKeyboardKeycode", GLib.Variant("(ub)", press))

    def read_clipboard(self, target):
        reply, descriptors = self.bus.call_with_unix_fd_list_sync(
            MUTTER, self.path, MUTTER + ".Session", "SelectionRead", GLib.Variant("(s)", (target,)),
            GLib.VariantType("(h)"), Gio.DBusCallFlags.NONE, 5000, None, None)
        return _read_all(descriptors.get(reply.unpack()[0]))


class EisKeyboard:
    """A keyboard on an EIS connection (libei as a sender), as KWin hands one to any client of
    the session bus (org.kde.KWin.EIS.RemoteDesktop): the harness's keyboard on Plasma."""

    SEAT_ADDED, DEVICE_ADDED, DEVICE_PAUSED, DEVICE_RESUMED, DISCONNECT = 3, 5, 7, 8, 2
    CAP_KEYBOARD = 1 << 2
    # KWin's own flag for a keyboard in connectToEIS.
    KWIN_KEYBOARD = 1

    def __init__(self):
        # KWin ends the EIS connection when the bus connection that asked for it goes.
        self.bus = _session_bus()
        reply, descriptors = self.bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/EIS/RemoteDesktop", "org.kde.KWin.EIS.RemoteDesktop",
            "connectToEIS", GLib.Variant("(i)", (self.KWIN_KEYBOARD,)), GLib.VariantType("(hi)"),
            Gio.DBusCallFlags.NONE, 5000, None, None)
        self.connection = descriptors.get(reply.unpack()[0])
        lib = self.lib = ctypes.CDLL("libei.so.1")
        for function in ("ei_new_sender", "ei_get_event", "ei_event_get_seat",
                         "ei_event_get_device", "ei_device_ref"):
            getattr(lib, function).restype = ctypes.c_void_p
        lib.ei_now.restype = ctypes.c_uint64
        self.ei = ctypes.c_void_p(lib.ei_new_sender(None))
        lib.ei_configure_name(self.ei, b"tervala-harness")
        if lib.ei_setup_backend_fd(self.ei, self.connection) != 0:
            raise RuntimeError("libei cannot use KWin's EIS connection")
        self.keyboard = None
        self.resumed = False
        deadline = time.monotonic() + 5
        while not self.resumed and time.monotonic() < deadline:
            self._pump(0.05)
        if not self.resumed:
            raise RuntimeError("KWin's EIS gave no keyboard")
        self.sequence = 0

    def _pump(self, seconds):
        lib = self.lib
        select.select([lib.ei_get_fd(self.ei)], [], [], seconds)
        lib.ei_dispatch(self.ei)
        while True:
            event = ctypes.c_void_p(lib.ei_get_event(self.ei))
            if not event.value:
                return
            kind = lib.ei_event_get_type(event)
            if kind == self.SEAT_ADDED:
                lib.ei_seat_bind_capabilities(ctypes.c_void_p(lib.ei_event_get_seat(event)),
                                              ctypes.c_int(self.CAP_KEYBOARD), None)
            elif kind == self.DEVICE_ADDED and self.keyboard is None:
                device = ctypes.c_void_p(lib.ei_event_get_device(event))
                if lib.ei_device_has_capability(device, ctypes.c_int(self.CAP_KEYBOARD)):
                    self.keyboard = ctypes.c_void_p(lib.ei_device_ref(device))
            elif kind in (self.DEVICE_RESUMED, self.DEVICE_PAUSED):
                self.resumed = kind == self.DEVICE_RESUMED
            elif kind == self.DISCONNECT:
                raise RuntimeError("KWin's EIS went away")
            lib.ei_event_unref(event)

    def keys(self, presses):
        lib = self.lib
        self._pump(0)
        self.sequence += 1
        lib.ei_device_start_emulating(self.keyboard, ctypes.c_uint32(self.sequence))
        for press in presses:
            if press is HOLD:
                self._pump(HOLD_SECONDS)
                continue
            code, pressed = press
            lib.ei_device_keyboard_key(self.keyboard, ctypes.c_uint32(code), ctypes.c_bool(pressed))
            lib.ei_device_frame(self.keyboard, ctypes.c_uint64(lib.ei_now(self.ei)))
            self._pump(0.005)
        lib.ei_device_stop_emulating(self.keyboard)
        self._pump(0.02)


class FakeInputKeyboard:
    """KWin 5.27's fake input (tests/wayland/fake_input_keys.c, built by portal_session.sh),
    where KWin has no EIS."""

    def __init__(self, tool):
        self.tool = tool

    def keys(self, presses):
        groups = [[]]
        for press in presses:
            if press is HOLD:
                groups.append([])
            else:
                groups[-1].append(("+" if press[1] else "-") + str(press[0]))
        for index, group in enumerate(groups):
            if index:
                time.sleep(HOLD_SECONDS)
            subprocess.run([self.tool] + group, check=True, timeout=10)


class PortalTools:
    """The run's tools on a portal desktop; its keyboard is one of the two above."""

    active_pid = staticmethod(active_pid)

    def __init__(self, keyboard):
        self.keyboard = keyboard

    def press_quick_shortcut(self):
        self.keyboard.keys(QUICK_SHORTCUT)

    def undo(self):
        self.keyboard.keys(UNDO)

    def tap(self, letter):
        self.keyboard.keys([(LETTERS[letter], True), (LETTERS[letter], False)])


class KWinTools(PortalTools):
    """Plasma: KWin's EIS for the keys (its fake input on 5.27), data-control for the clipboard
    (KWin offers it)."""

    clipboard_target = staticmethod(clipboard_target)

    def __init__(self, clipboard_owner):
        fake_input = os.environ.get("TERVALA_FAKE_INPUT_KEYS")
        super().__init__(FakeInputKeyboard(fake_input) if fake_input else EisKeyboard())
        self.owner_program = clipboard_owner

    def clipboard_owner(self, contents):
        return ClipboardOwner(self.owner_program, contents)


class GnomeTools(PortalTools):
    """GNOME: mutter's remote-desktop session for the keys and the clipboard (mutter offers no
    data-control)."""

    def __init__(self):
        super().__init__(MutterSession())
        # GNOME Shell starts in the overview, which holds the focus.
        self.keyboard.keys([(KEY_ESC, True), (KEY_ESC, False)])

    def clipboard_target(self, target):
        try:
            return self.keyboard.read_clipboard(target)
        except GLib.Error:
            return None

    def clipboard_owner(self, contents):
        return GnomeClipboardOwner(contents, self.clipboard_target)


class GnomeClipboardOwner:
    """Another program holding GNOME's clipboard with contents ({target: bytes}) through a
    remote-desktop session of its own, until the block ends."""

    def __init__(self, contents, read):
        self.contents = contents
        self.read = read
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.abspath(__file__), "own-clipboard"],
            stdin=subprocess.PIPE, text=True)
        self.process.stdin.write(json.dumps({target: data.hex()
                                             for target, data in self.contents.items()}))
        self.process.stdin.close()
        return self

    def owns(self):
        return run_until(lambda: all(self.read(target) == data
                                     for target, data in self.contents.items()), 10)

    def __exit__(self, *exception):
        self.process.terminate()
        self.process.wait(10)
        return False


def _own_gnome_clipboard():
    contents = {target: bytes.fromhex(data) for target, data in json.load(sys.stdin).items()}
    session = MutterSession()
    bus = session.bus

    def transfer(_connection, _sender, _path, _interface, _signal, parameters, _data):
        target, serial = parameters.unpack()
        reply, descriptors = bus.call_with_unix_fd_list_sync(
            MUTTER, session.path, MUTTER + ".Session", "SelectionWrite",
            GLib.Variant("(u)", (serial,)), GLib.VariantType("(h)"), Gio.DBusCallFlags.NONE,
            5000, None, None)
        descriptor = descriptors.get(reply.unpack()[0])
        os.set_blocking(descriptor, True)
        with os.fdopen(descriptor, "wb") as stream:
            stream.write(contents.get(target, b""))
        session._call("SelectionWriteDone", GLib.Variant("(ub)", (serial, target in contents)))

    bus.signal_subscribe(MUTTER, MUTTER + ".Session", "SelectionTransfer", session.path, None,
                         Gio.DBusSignalFlags.NONE, transfer, None)
    session._call("SetSelection", GLib.Variant(
        "(a{sv})", ({"mime-types": GLib.Variant("as", list(contents))},)))
    GLib.MainLoop().run()


class NotificationWatch:
    """The desktop notifications asked for on the session bus, as a monitor of the bus sees
    them: GNOME shows the toast as one."""

    def __init__(self):
        address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.summaries = []
        self.bus.add_filter(self._seen)
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
                           GLib.Variant("(asu)", (["interface='org.freedesktop.Notifications',"
                                                   "member='Notify'"], 0)),
                           None, Gio.DBusCallFlags.NONE, 5000, None)

    def _seen(self, _connection, message, _incoming):
        # On the connection's worker thread, as each message comes.
        if message.get_member() == "Notify":
            self.summaries.append(message.get_body().unpack()[3])
        return message


class KWinWindows:
    """The windows KWin shows, layer surfaces among them, as a script run inside KWin lists them
    into the compositor's log (KWin gives a plain client no window list)."""

    def __init__(self, compositor_log):
        self.log = compositor_log
        self.bus = _session_bus()
        self.runs = 0

    def listed(self):
        self.runs += 1
        marker = f"tervala-windows-{os.getpid()}-{self.runs}"
        with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
            # KWin 5 has no stackingOrder.
            script.write(f"""for (const w of workspace.stackingOrder || workspace.clientList())
    print("{marker} " + JSON.stringify({{pid: w.pid, active: w.active, caption: w.caption}}));
print("{marker} end");""")
        try:
            (number,) = self.bus.call_sync(
                "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                GLib.Variant("(ss)", (script.name, marker)), GLib.VariantType("(i)"),
                Gio.DBusCallFlags.NONE, 5000, None).unpack()
            # KWin 5 puts a loaded script at its bare number.
            path = (f"/{number}" if os.environ.get("KDE_SESSION_VERSION") == "5"
                    else f"/Scripting/Script{number}")
            self.bus.call_sync("org.kde.KWin", path, "org.kde.kwin.Script", "run", None, None,
                               Gio.DBusCallFlags.NONE, 5000, None)
            lines = []

            def ended():
                with open(self.log, encoding="utf-8", errors="replace") as log:
                    lines[:] = [line.split(marker + " ", 1)[1] for line in log
                                if marker + " " in line]
                return "end\n" in lines

            run_until(ended, 5)
            self.bus.call_sync("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                               "unloadScript", GLib.Variant("(s)", (marker,)), None,
                               Gio.DBusCallFlags.NONE, 5000, None)
            return [json.loads(line) for line in lines if line != "end\n"]
        finally:
            os.unlink(script.name)


# The first-run dialogs of each desktop, as a person answers them: the buttons pressed in turn.
# Plasma 5.27's portal grants a session of keys alone without asking.
DIALOGS = {
    "gnome": {"shortcuts": ["Add"],
              "keys": ["Allow Remote Interaction", "Allow Clipboard Access", "Share"]},
    "kwin": {"shortcuts": [],
             "keys": [] if os.environ.get("KDE_SESSION_VERSION") == "5" else ["Share"]},
}
# Where the program says it will not paste (no keys, or no clipboard of its own).
NO_PASTE = "so no paste"
COMMAND_SHORTCUTS = "shortcuts come from the compositor's bindings"


class PortalQuickProgram(QuickProgram):
    """The program on a portal desktop: its first-run dialogs answered where it asks (first is
    False for a run that must ask none), its settings window closed with Alt+F4 as a person
    closes it."""

    def __init__(self, program, desktop, tools, first=True):
        super().__init__(program)
        self.desktop = desktop
        self.tools = tools
        self.first = first

    def lacks(self):
        """The program's own lines saying why it will not paste here, if any."""
        return [line for line in self.log_lines() if NO_PASTE in line]

    def takes_portal_shortcuts(self):
        return not any(COMMAND_SHORTCUTS in line for line in self.log_lines())

    def ready(self):
        if not check("the program holds its quick shortcut",
                     run_until(lambda: QUICK_READY_LINE in "\n".join(self.log_lines()), 20),
                     self.log_lines()):
            return False
        wanted = DIALOGS[self.desktop]
        # A program with no clipboard asks for no keys, one without the portal for no shortcuts
        # (GNOME 43).
        asked = [wanted["keys"] if not self.lacks() else [],
                 wanted["shortcuts"] if self.takes_portal_shortcuts() else []]
        dialogs = [buttons for buttons in asked if buttons]
        if self.first:
            for buttons in dialogs:
                check(f"the first-run dialog is answered: {', '.join(buttons)}",
                      answered(buttons))
        else:
            check("a second run asks nothing: the stored restore token is taken",
                  not run_until(lambda: any_button([buttons[0] for buttons in dialogs]), 3))
        return check("its settings window is out of the way", self._close_settings())

    def press_quick(self):
        """The quick shortcut as this desktop gives it: the portal's, else the command a
        custom shortcut of the desktop runs."""
        if self.takes_portal_shortcuts():
            self.tools.press_quick_shortcut()
        else:
            subprocess.run([self.program, "press", "quick"], check=True, timeout=10)

    def _close_settings(self):
        if run_until(lambda: active_frame(self.process.pid) == SETTINGS_TITLE, 10):
            self.tools.keyboard.keys([(KEY_LEFTALT, True), (KEY_F4, True), (KEY_F4, False),
                                      (KEY_LEFTALT, False)])
        return run_until(lambda: active_frame(self.process.pid) is None, 10)


if __name__ == "__main__" and sys.argv[1:] == ["own-clipboard"]:
    _own_gnome_clipboard()
