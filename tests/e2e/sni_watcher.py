"""A StatusNotifierWatcher of the tests' own on the session bus, standing in for a desktop's
panel: it records the status items that register and reports that a host is there, so that
Qt shows its tray icon as a StatusNotifierItem."""

from gi.repository import Gio, GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>""").interfaces[0]


class Watcher:
    def __init__(self, bus):
        self.bus = bus
        # (bus name, object path) of each registered item, in order.
        self.items = []
        self.owned = False
        bus.register_object(WATCHER_PATH, INTERFACE, self._call, self._property, None)
        Gio.bus_own_name_on_connection(bus, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
                                       self._acquired, None)

    def _acquired(self, _bus, _name):
        self.owned = True

    def _call(self, bus, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            (where,) = parameters.unpack()
            item = (sender, where) if where.startswith("/") else (where, "/StatusNotifierItem")
            self.items.append(item)
            bus.emit_signal(None, WATCHER_PATH, WATCHER_NAME, "StatusNotifierItemRegistered",
                            GLib.Variant("(s)", (item[0] + item[1],)))
        invocation.return_value(None)

    def _property(self, _bus, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [service + path for service, path in self.items])
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)


def run_until(predicate, seconds):
    """Turns the main context until predicate holds or the time is up; tells whether it held."""
    context = GLib.MainContext.default()
    deadline = GLib.get_monotonic_time() + int(seconds * 1e6)
    while not predicate():
        if GLib.get_monotonic_time() >= deadline:
            return predicate()
        timeout = GLib.timeout_add(20, lambda: False)
        context.iteration(True)
        GLib.source_remove(timeout) if context.find_source_by_id(timeout) else None
    return True


if __name__ == "__main__":
    # Standalone, for the screenshot script: serve until killed.
    watcher = Watcher(Gio.bus_get_sync(Gio.BusType.SESSION))
    GLib.MainLoop().run()
