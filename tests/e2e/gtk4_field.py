#!/usr/bin/python3
"""A GTK 4 window holding one focused field, for the tests on a real desktop.

    gtk4_field.py KIND TEXT CARET

KIND is entry or view (a text view); CARET counts characters. Like gtk_field.py, the program
prints "ready" once the field has the focus, then the field's text as a JSON string after each
change.
"""
import json
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def report(text):
    print(json.dumps(text), flush=True)


def field_of(kind, text, caret):
    """The field, and how to place its caret once it has the focus."""
    if kind == "view":
        field = Gtk.TextView()
        buffer = field.get_buffer()
        # The text the field starts with is not the user's to undo.
        buffer.begin_irreversible_action()
        buffer.set_text(text)
        buffer.end_irreversible_action()
        buffer.connect("changed", lambda b: report(
            b.get_text(b.get_start_iter(), b.get_end_iter(), True)))
        return field, lambda: buffer.place_cursor(buffer.get_iter_at_offset(caret))
    field = Gtk.Entry()
    field.set_text(text)
    field.connect("changed", lambda e: report(e.get_text()))
    return field, lambda: field.set_position(caret)


def activate(application, kind, text, caret):
    window = Gtk.ApplicationWindow(application=application, title="tervala field")
    window.set_default_size(400, 200)
    field, place_caret = field_of(kind, text, caret)
    window.set_child(field)

    # Focusing an entry selects it all, so the caret is placed once the window is active.
    def focus(*_args):
        if window.is_active():
            field.grab_focus()
            place_caret()
            print("ready", flush=True)
            window.disconnect(handler)

    handler = window.connect("notify::is-active", focus)
    window.present()


def main():
    kind, text, caret = sys.argv[1], sys.argv[2], int(sys.argv[3])
    # A second field of the tests' must be a window of its own, not the first one raised.
    application = Gtk.Application(application_id="com.tolka.tervala.field",
                                  flags=Gio.ApplicationFlags.NON_UNIQUE)
    application.connect("activate", activate, kind, text, caret)
    GLib.set_prgname("tervala-field")
    application.run([sys.argv[0]])


main()
