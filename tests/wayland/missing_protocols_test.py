"""`tervala desktop` on a compositor without some of wlroots' protocols (headless weston, and
KWin or mutter in tests/wayland/desktops.sh): the program starts, says in its log each protocol
the compositor lacks, takes a press of its shortcut without crashing or hanging, and keeps
running.

    TERVALA_HARNESS_COMPOSITOR=weston tests/wayland/harness.sh /usr/bin/python3 \\
        tests/wayland/missing_protocols_test.py build/asan/tervala \\
        zwlr_data_control_manager_v1 zwlr_layer_shell_v1"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from desktop_run import MODEL, check, run_until, stopped, verdict  # noqa: E402

PROGRAM = sys.argv[1]
# What the log says for each protocol the compositor lacks.
LACKS = ["wayland: no " + protocol for protocol in sys.argv[2:]]
READY_LINE = "shortcut 1 Super+Alt+Space via carbon"


def main():
    subprocess.run([PROGRAM, "defaults", "write", "modelFolder", MODEL], check=True)
    with tempfile.NamedTemporaryFile(mode="w+", suffix=".log") as log:
        program = subprocess.Popen([PROGRAM, "desktop"], stderr=log)
        try:
            def lines():
                with open(log.name, encoding="utf-8") as read:
                    return read.read()
            check("the program starts and holds its shortcuts",
                  run_until(lambda: READY_LINE in lines(), 20), lines())
            for lack in LACKS:
                check(f"the log says: {lack}", lack in lines(), lines())
            check("the shortcut's line is given in the plain form, for the desktop's settings",
                  f"Super+Alt+space: {os.path.abspath(PROGRAM)} press quick" in lines(), lines())
            pressed = subprocess.run([PROGRAM, "press", "quick"], capture_output=True, text=True,
                                     timeout=10)
            check("a press is taken", pressed.returncode == 0, pressed.stderr)
            check("nothing else is said missing",
                  lines().count("wayland: no ") == len(LACKS), lines())
            check("the program is still running after the press",
                  not run_until(lambda: program.poll() is not None, 2), lines())
        finally:
            stopped(program)
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
