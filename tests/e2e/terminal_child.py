"""A program running in a terminal for the tests: it shows a Korean line, then records in the
file it is given every byte the terminal sends it and every signal it gets, one JSON line each,
until it is stopped. Its line discipline keeps signals on, as a shell's running command has.

    terminal_child.py RECORD"""

import json
import os
import signal
import sys
import termios
import tty

record = open(sys.argv[1], "a", buffering=1, encoding="utf-8")


def noted(kind, value):
    record.write(json.dumps({kind: value}) + "\n")


for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTSTP):
    signal.signal(number, lambda got, _frame: noted("signal", signal.Signals(got).name))
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

# Characters one by one, signals kept: Ctrl+C, Ctrl+\ and Ctrl+Z still signal.
tty.setcbreak(sys.stdin.fileno(), termios.TCSANOW)
sys.stdout.write("안녕하세요 세계\n> ")
sys.stdout.flush()
noted("ready", os.getpid())
while True:
    data = os.read(sys.stdin.fileno(), 1024)
    if not data:
        break
    noted("bytes", data.decode("utf-8", "backslashreplace"))
