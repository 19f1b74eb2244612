"""What the tests of `tervala desktop` on headless sway share beyond the X11 tests' checks: the
focused window, the clipboard through data-control, the harness keyboard, and the program with
its shortcut bound the way its own log says."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from desktop_run import QuickProgram, check, clipboard_differences, run_until  # noqa: E402

BINDING_LINE = "is bound in the compositor's configuration: "


def _nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from _nodes(child)


def windows():
    """Every window sway manages, as its tree gives them."""
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True,
                                     text=True, check=True).stdout)
    return [node for node in _nodes(tree) if node.get("pid")]


def active_pid():
    focused = [node["pid"] for node in windows() if node.get("focused")]
    return focused[0] if focused else None


def clipboard_target(target):
    """The bytes another program reads from the clipboard for target, or None."""
    try:
        read = subprocess.run(["wl-paste", "--no-newline", "--type", target],
                              capture_output=True, timeout=5)
    except subprocess.TimeoutExpired:
        return None
    return read.stdout if read.returncode == 0 else None


class ClipboardOwner:
    """Another program holding the clipboard with contents ({target: bytes}) until the block
    ends."""

    def __init__(self, owner, contents):
        self.owner = owner
        self.contents = contents
        self.folder = tempfile.TemporaryDirectory()
        self.process = None

    def __enter__(self):
        arguments = []
        for index, (target, data) in enumerate(self.contents.items()):
            path = os.path.join(self.folder.name, str(index))
            with open(path, "wb") as file:
                file.write(data)
            arguments += [target, path]
        self.process = subprocess.Popen([self.owner] + arguments, stdin=subprocess.PIPE)
        return self

    def owns(self):
        return run_until(lambda: not clipboard_differences(self.contents, clipboard_target), 10)

    def __exit__(self, *exception):
        self.process.stdin.close()
        self.process.wait(10)
        self.folder.cleanup()
        return False


def keys(*arguments):
    """Keys through a virtual keyboard of the harness, as a person types them."""
    subprocess.run(["wtype"] + list(arguments), check=True)


class SwayTools:
    """The run's tools on sway: its tree for the focused window, data-control for the clipboard,
    and wtype's virtual keyboard for the keys."""

    active_pid = staticmethod(active_pid)
    clipboard_target = staticmethod(clipboard_target)

    def __init__(self, clipboard_owner):
        self.owner_program = clipboard_owner

    def clipboard_owner(self, contents):
        return ClipboardOwner(self.owner_program, contents)

    @staticmethod
    def press_quick_shortcut():
        keys("-M", "logo", "-M", "alt", "-k", "space", "-m", "alt", "-m", "logo")

    @staticmethod
    def undo():
        keys("-M", "ctrl", "-k", "z", "-m", "ctrl")

    @staticmethod
    def tap(letter):
        keys(letter)


class SwayQuickProgram(QuickProgram):
    """The program with its quick shortcut bound in sway by the line its log gives, and its
    settings window closed."""

    def ready(self):
        if not super().ready():
            return False
        lines = [line.split(BINDING_LINE, 1)[1] for line in self.log_lines()
                 if BINDING_LINE in line]
        bound = [subprocess.run(["swaymsg", line], capture_output=True).returncode == 0
                 for line in lines]
        return check("the program gives the lines to bind its shortcuts, and sway takes them",
                     len(lines) == 2 and all(bound), lines)

    def _close_settings(self):
        title = "온다라 설정"
        shown = lambda: any(node.get("name") == title for node in windows())  # noqa: E731
        if run_until(shown, 10):
            subprocess.run(["swaymsg", f'[title="{title}"] kill'], capture_output=True)
        return run_until(lambda: not shown(), 10)
