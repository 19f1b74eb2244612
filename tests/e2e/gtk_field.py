#!/usr/bin/python3
"""A GTK 3 window holding one focused field, for the tests on a real desktop.

    gtk_field.py KIND TEXT CARET

KIND is entry, view (a text view) or password; CARET counts characters. The program prints
"ready" once the field has the focus, then the field's text as a JSON string after each change,
and "preedit" with the input method's text in composition (JSON) whenever that changes. Each
line on its standard input, a JSON array [TEXT, CARET], puts that text and caret in the field,
so that one program serves many runs.
"""
import json
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def report(text):
    print(json.dumps(text), flush=True)


def put(field, text, caret):
    if isinstance(field, Gtk.TextView):
        buffer = field.get_buffer()
        buffer.set_text(text)
        buffer.place_cursor(buffer.get_iter_at_offset(caret))
    else:
        field.set_text(text)
        field.set_position(caret)


def listen(field):
    channel = GLib.IOChannel.unix_new(sys.stdin.fileno())

    def take(channel, condition):
        status, line, _, _ = channel.read_line()
        if status != GLib.IOStatus.NORMAL:
            return status == GLib.IOStatus.AGAIN
        try:
            text, caret = json.loads(line)
        except ValueError:
            return True
        put(field, text, caret)
        return True

    GLib.io_add_watch(channel, GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                      take)


def main():
    kind, text, caret = sys.argv[1], sys.argv[2], int(sys.argv[3])
    window = Gtk.Window(title="tervala field")
    window.set_default_size(400, 200)
    if kind == "view":
        field = Gtk.TextView()
        put(field, text, caret)
        field.get_buffer().connect("changed", lambda b: report(
            b.get_text(b.get_start_iter(), b.get_end_iter(), True)))
    else:
        field = Gtk.Entry()
        field.set_visibility(kind != "password")
        field.set_text(text)
        field.connect("changed", lambda e: report(e.get_text()))
    field.connect("preedit-changed", lambda f, preedit: print("preedit", json.dumps(preedit),
                                                               flush=True))
    window.add(field)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()

    def focus():
        window.present()
        field.grab_focus()
        if kind != "view":
            field.set_position(caret)
        print("ready", flush=True)
        listen(field)
        return False

    # The caret is placed once the window is shown, since focusing an entry selects it all.
    window.connect("map-event", lambda *args: GLib.idle_add(focus) and False)
    Gtk.main()


main()
