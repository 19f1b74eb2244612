#!/usr/bin/python3
"""A desktop portal of the tests' own on the session bus: GlobalShortcuts, RemoteDesktop and
Clipboard as xdg-desktop-portal offers them, answering at once, with switches for the desktops'
differences and failures. Every call is recorded; the tests drive and read it through
org.tervala.FakePortal at /org/tervala/FakePortal.

    fake_portal.py [--rd-version N] [--no-clipboard] [--registry] [--cancel-start]
                   [--silent-start] [--bind-code N] [--bound-as TEXT] [--mime-struct]
                   [--silent-owner]
"""
import argparse
import base64
import json
import os
import threading

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal"
PATH = "/org/freedesktop/portal/desktop"

XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
      <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="ListShortcuts"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="o" direction="out"/></method>
    <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="NotifyKeyboardKeycode"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
      <arg type="i" direction="in"/><arg type="u" direction="in"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.Clipboard">
    <method name="RequestClipboard"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <method name="SetSelection"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/></method>
    <method name="SelectionWrite"><arg type="o" direction="in"/><arg type="u" direction="in"/>
      <arg type="h" direction="out"/></method>
    <method name="SelectionWriteDone"><arg type="o" direction="in"/><arg type="u" direction="in"/>
      <arg type="b" direction="in"/></method>
    <method name="SelectionRead"><arg type="o" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/></method>
    <signal name="SelectionOwnerChanged"><arg type="o"/><arg type="a{sv}"/></signal>
    <signal name="SelectionTransfer"><arg type="o"/><arg type="s"/><arg type="u"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.host.portal.Registry">
    <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  </interface>
</node>
"""
OBJECT_XML = """
<node>
  <interface name="org.freedesktop.portal.Request"><method name="Close"/></interface>
  <interface name="org.freedesktop.portal.Session"><method name="Close"/></interface>
</node>
"""
CONTROL_XML = """
<node>
  <interface name="org.tervala.FakePortal">
    <method name="Calls"><arg type="s" direction="out"/></method>
    <method name="Press"><arg type="s" direction="in"/></method>
    <method name="Hold"><arg type="s" direction="in"/></method>
    <method name="CloseSession"/>
    <method name="CloseShortcuts"/>
    <method name="Own"><arg type="s" direction="in"/></method>
    <method name="Paste"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


def plain(value):
    """A call's arguments as JSON can hold them."""
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, bytes):
        return base64.b64encode(value).decode()
    return value


class Portal:
    def __init__(self, bus, options):
        self.bus = bus
        self.options = options
        self.calls = []
        self.objects = {}
        self.shortcut_sessions = []
        self.bound = {}
        self.rd_session = None
        self.tokens = 0
        self.owner = {}          # another program's clipboard: type -> bytes
        self.serial = 0
        self.pastes = {}         # serial -> (invocation, chunks)
        self.nodes = Gio.DBusNodeInfo.new_for_xml(XML)
        objects = Gio.DBusNodeInfo.new_for_xml(OBJECT_XML)
        self.request_info = objects.lookup_interface(PORTAL + ".Request")
        self.session_info = objects.lookup_interface(PORTAL + ".Session")
        for interface in self.nodes.interfaces:
            if interface.name == PORTAL + ".Clipboard" and options.no_clipboard:
                continue
            if interface.name.endswith("Registry") and not options.registry:
                continue
            bus.register_object(PATH, interface, self.called, self.property, None)
        control = Gio.DBusNodeInfo.new_for_xml(CONTROL_XML).interfaces[0]
        bus.register_object("/org/tervala/FakePortal", control, self.controlled, None, None)

    def property(self, bus, sender, path, interface, name):
        return GLib.Variant("u", self.options.rd_version if interface.endswith("RemoteDesktop")
                            else 1)

    def object_at(self, path, info):
        if path not in self.objects:
            self.objects[path] = self.bus.register_object(path, info, self.object_called, None,
                                                          None)
        return path

    def object_called(self, bus, sender, path, interface, method, args, invocation):
        self.calls.append([interface.split(".")[-1], method, path])
        invocation.return_value(None)

    def request(self, sender, options, code, results, invocation, answer=True):
        token = options.get("handle_token", "t")
        path = self.object_at(f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}",
                              self.request_info)
        invocation.return_value(GLib.Variant("(o)", (path,)))
        if answer:
            GLib.timeout_add(5, lambda: self.emit(path, PORTAL + ".Request", "Response",
                                                  GLib.Variant("(ua{sv})", (code, results))))

    def session(self, sender, options):
        token = options.get("session_handle_token", "s")
        return self.object_at(f"{PATH}/session/{sender[1:].replace('.', '_')}/{token}",
                              self.session_info)

    def emit(self, path, interface, name, value):
        self.bus.emit_signal(None, path, interface, name, value)
        return False

    def described(self):
        return [(name, {"description": GLib.Variant("s", props["description"]),
                        "trigger_description": GLib.Variant("s", props["trigger_description"])})
                for name, props in self.bound.items()]

    def called(self, bus, sender, path, interface, method, args, invocation):
        values = args.unpack()
        self.calls.append([interface.split(".")[-1], method, plain(values)])
        name = interface.split(".")[-1] + "." + method
        handler = getattr(self, name.replace(".", "_"), None)
        if handler is None:
            invocation.return_value(None)
            return
        handler(sender, values, invocation)

    def GlobalShortcuts_CreateSession(self, sender, values, invocation):
        (options,) = values
        handle = self.session(sender, options)
        self.shortcut_sessions.append(handle)
        self.request(sender, options, 0, {"session_handle": GLib.Variant("s", handle)}, invocation)

    def GlobalShortcuts_BindShortcuts(self, sender, values, invocation):
        handle, shortcuts, parent, options = values
        description = lambda t: "+".join({"LOGO": "Meta", "ALT": "Alt", "CTRL": "Ctrl",
                                           "SHIFT": "Shift", "space": "Space"}.get(p, p)
                                          for p in t.split("+"))
        self.bound = {name: {"description": props.get("description", ""),
                             "trigger_description": self.options.bound_as or
                             description(props.get("preferred_trigger", ""))}
                      for name, props in shortcuts}
        self.emit(PATH, interface_of("GlobalShortcuts"), "ShortcutsChanged",
                  GLib.Variant("(oa(sa{sv}))", (handle, self.described())))
        self.request(sender, options, self.options.bind_code,
                     {"shortcuts": GLib.Variant("a(sa{sv})", self.described())}, invocation)

    def GlobalShortcuts_ListShortcuts(self, sender, values, invocation):
        handle, options = values
        self.request(sender, options, 0,
                     {"shortcuts": GLib.Variant("a(sa{sv})", self.described())}, invocation)

    def RemoteDesktop_CreateSession(self, sender, values, invocation):
        (options,) = values
        self.rd_session = self.session(sender, options)
        self.request(sender, options, 0, {"session_handle": GLib.Variant("s", self.rd_session)},
                     invocation)

    def RemoteDesktop_SelectDevices(self, sender, values, invocation):
        self.request(sender, values[1], 0, {}, invocation)

    def RemoteDesktop_Start(self, sender, values, invocation):
        handle, parent, options = values
        if self.options.cancel_start:
            self.request(sender, options, 1, {}, invocation)
            return
        self.tokens += 1
        granted = not (self.options.no_clipboard or self.options.clipboard_disabled)
        results = {"devices": GLib.Variant("u", 1),
                   "clipboard_enabled": GLib.Variant("b", granted)}
        if self.options.rd_version >= 2:
            results["restore_token"] = GLib.Variant("s", f"token-{self.tokens}")
        self.request(sender, options, 0, results, invocation,
                     answer=not self.options.silent_start)

    def Clipboard_RequestClipboard(self, sender, values, invocation):
        if self.options.clipboard_refused:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied",
                                         "Invalid state")
        else:
            invocation.return_value(None)

    def Clipboard_SelectionRead(self, sender, values, invocation):
        handle, mime = values
        read_end, write_end = os.pipe()
        data = self.owner.get(mime, b"")
        if not self.options.silent_owner:
            threading.Thread(target=write_all, args=(write_end, data), daemon=True).start()
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)),
                                                  Gio.UnixFDList.new_from_array([read_end]))
        if self.options.silent_owner:
            self.silent = write_end   # kept open, never written

    def Clipboard_SetSelection(self, sender, values, invocation):
        handle, options = values
        types = options.get("mime_types", [])
        if not types:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed",
                                         "No mime types in mime types list")
            return
        invocation.return_value(None)
        # As mutter does, the transfers of the contents replaced are dropped.
        for pending in self.pastes.values():
            pending["invocation"].return_value(
                GLib.Variant("(s)", (json.dumps({"success": False, "data": ""}),)))
        self.pastes.clear()
        self.emit(PATH, interface_of("Clipboard"), "SelectionOwnerChanged",
                  GLib.Variant("(oa{sv})", (self.rd_session, {
                      "mime_types": GLib.Variant("as", types),
                      "session_is_owner": GLib.Variant("b", True)})))

    def Clipboard_SelectionWrite(self, sender, values, invocation):
        handle, serial = values
        if serial not in self.pastes:
            # xdg-desktop-portal 1.20.3 crashes when GNOME's backend fails a write for a
            # transfer that is no more; the program's sessions go with it.
            os._exit(1)
        read_end, write_end = os.pipe()
        pending = self.pastes[serial]
        pending["reader"] = threading.Thread(target=read_all, args=(read_end, pending),
                                             daemon=True)
        pending["reader"].start()
        invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)),
                                                  Gio.UnixFDList.new_from_array([write_end]))

    def Clipboard_SelectionWriteDone(self, sender, values, invocation):
        handle, serial, success = values
        invocation.return_value(None)
        pending = self.pastes.pop(serial, None)
        if pending is None:
            return
        if "reader" in pending:
            pending["reader"].join(10)
        data = pending.get("data", b"") if success else b""
        pending["invocation"].return_value(
            GLib.Variant("(s)", (json.dumps({"success": success,
                                             "data": base64.b64encode(data).decode()}),)))

    def controlled(self, bus, sender, path, interface, method, args, invocation):
        values = args.unpack()
        if method == "Calls":
            invocation.return_value(GLib.Variant("(s)", (json.dumps(self.calls),)))
        elif method in ("Press", "Hold"):
            signals = ("Activated", "Deactivated") if method == "Press" else ("Activated",)
            for signal in signals:
                self.emit(PATH, interface_of("GlobalShortcuts"), signal,
                          GLib.Variant("(osta{sv})", (self.shortcut_sessions[-1], values[0], 1, {})))
            invocation.return_value(None)
        elif method == "CloseShortcuts":
            self.emit(self.shortcut_sessions[-1], PORTAL + ".Session", "Closed",
                      GLib.Variant("(a{sv})", ({},)))
            invocation.return_value(None)
        elif method == "CloseSession":
            self.emit(self.rd_session, PORTAL + ".Session", "Closed",
                      GLib.Variant("(a{sv})", ({},)))
            invocation.return_value(None)
        elif method == "Own":
            self.owner = {k: base64.b64decode(v) for k, v in json.loads(values[0]).items()}
            types = list(self.owner)
            mime_types = (GLib.Variant("(as)", (types,)) if self.options.mime_struct
                          else GLib.Variant("as", types))
            self.emit(PATH, interface_of("Clipboard"), "SelectionOwnerChanged",
                      GLib.Variant("(oa{sv})", (self.rd_session, {
                          "mime_types": mime_types,
                          "session_is_owner": GLib.Variant("b", False)})))
            invocation.return_value(None)
        elif method == "Paste":
            self.serial += 1
            self.pastes[self.serial] = {"invocation": invocation}
            self.emit(PATH, interface_of("Clipboard"), "SelectionTransfer",
                      GLib.Variant("(osu)", (self.rd_session, values[0], self.serial)))


def interface_of(name):
    return f"{PORTAL}.{name}"


def write_all(fd, data):
    try:
        os.write(fd, data) if len(data) < 65536 else [os.write(fd, data[i:i + 65536])
                                                       for i in range(0, len(data), 65536)]
    finally:
        os.close(fd)


def read_all(fd, pending):
    chunks = []
    while True:
        chunk = os.read(fd, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(fd)
    pending["data"] = b"".join(chunks)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rd-version", type=int, default=2)
    parser.add_argument("--no-clipboard", action="store_true")
    # The Clipboard interface is there, but the session is started without it: Start's results
    # say so, or RequestClipboard is refused.
    parser.add_argument("--clipboard-disabled", action="store_true")
    parser.add_argument("--clipboard-refused", action="store_true")
    parser.add_argument("--registry", action="store_true")
    parser.add_argument("--cancel-start", action="store_true")
    parser.add_argument("--silent-start", action="store_true")
    parser.add_argument("--bind-code", type=int, default=0)
    parser.add_argument("--bound-as", default="")
    parser.add_argument("--mime-struct", action="store_true")
    parser.add_argument("--silent-owner", action="store_true")
    options = parser.parse_args()
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    portal = Portal(bus, options)  # noqa: F841 (lives with the loop)
    Gio.bus_own_name_on_connection(bus, PORTAL + ".Desktop", Gio.BusNameOwnerFlags.NONE,
                                   None, lambda *a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
