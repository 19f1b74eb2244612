"""The quick translation's model folder picked in the real settings window: `tervala desktop`
under tests/e2e/harness.sh, its folder dialog driven over the accessibility bus.

    harness.sh /usr/bin/python3 tests/e2e/model_folder_test.py build/debug/tervala

A folder without a model is refused with the window's message and not stored, a cancelled
dialog changes nothing, the tiny model's folder is taken at once (the pack step is done without
a restart) and stored, and the default location comes back."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gi_modules import required  # noqa: E402

Atspi, GLib = required(Atspi="2.0", GLib=None)
from desktop_run import (MODEL, SETTINGS_TITLE, check, failures, stopped, verdict,  # noqa: E402
                         visible_window)
from sni_watcher import run_until  # noqa: E402

PROGRAM = sys.argv[1]
DIALOG_TITLE = "번역 모델 폴더 고르기"
REFUSED = "이 폴더의 번역 모델은 쓸 수 없습니다."
READY = "권한과 언어팩이 준비되었습니다."


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        child = desktop.get_child_at_index(index)
        if child is not None and child.get_process_id() == pid:
            return child
    return None


# Views of items are not walked into: Qt 6.4 keeps their cells by pointer, and the file dialog's
# cells asked about after its folder changed crash the program.
ITEM_VIEWS = {"tree", "table", "list", "tree table"}


def children_of(node):
    if node.get_role_name() in ITEM_VIEWS:
        return []
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def find(node, role, name=None):
    """The first object of the role (and name, zero-width spaces aside) below node."""
    if node is None:
        return None
    try:
        if node.get_role_name() == role and (
                name is None or node.get_name().replace("\u200b", "") == name):
            return node
        children = children_of(node)
    except GLib.Error:
        return None
    for child in children:
        found = child is not None and find(child, role, name)
        if found:
            return found
    return None


def labels(node):
    """Every label's text below node; a part the window rebuilds meanwhile gives none."""
    if node is None:
        return []
    try:
        texts = [node.get_name().replace("\u200b", "")] if node.get_role_name() == "label" else []
        children = children_of(node)
    except GLib.Error:
        return []
    for child in children:
        texts += labels(child)
    return texts


def shows(pid, text):
    return run_until(lambda: any(text in label for label in labels(application(pid))), 10)


def found(pid, role, name, seconds=10):
    """The object once it is there, or None when the time is up."""
    seen = []
    run_until(lambda: seen.append(find(application(pid), role, name)) or seen[-1], seconds)
    return seen[-1]


def press(pid, role, name):
    button = found(pid, role, name)
    return button is not None and Atspi.Action.do_action(button, 0)


def stored_folder():
    read = subprocess.run([PROGRAM, "defaults", "read", "modelFolder"], capture_output=True,
                          text=True)
    return read.stdout.strip() if read.returncode == 0 else None


def pick(pid, folder):
    """Opens the dialog from the window's button and answers it: a folder typed and chosen, or
    None for Cancel. Whether the dialog came and went."""
    if not (press(pid, "push button", "폴더 고르기…") and
            run_until(lambda: visible_window(DIALOG_TITLE) is not None, 10)):
        return False
    if folder is None:
        press(pid, "push button", "Cancel")
    else:
        field = find(found(pid, "dialog", DIALOG_TITLE), "text")
        Atspi.EditableText.set_text_contents(field, folder)
        press(pid, "push button", "Choose")
    return run_until(lambda: visible_window(DIALOG_TITLE) is None, 10)


def main():
    empty = tempfile.mkdtemp(prefix="no-model-")
    log = tempfile.NamedTemporaryFile(mode="w+", suffix=".log")
    program = subprocess.Popen([PROGRAM, "desktop"], stderr=log)
    pid = program.pid
    try:
        check("the first launch opens the settings window",
              run_until(lambda: visible_window(SETTINGS_TITLE) is not None, 20))
        check("without a pack the window offers the download", shows(pid, "영어 번역 언어팩 받기"))
        check("and names the default location", shows(pid, "기본 위치 (받은 언어팩)"))

        check("a folder without a model is chosen in the dialog", pick(pid, empty))
        check("the window says it cannot be used", shows(pid, REFUSED))
        check("and it is not stored", stored_folder() is None, stored_folder())

        check("a cancelled dialog closes", pick(pid, None))
        check("and stores nothing", stored_folder() is None, stored_folder())

        check("the tiny model's folder is chosen", pick(pid, MODEL))
        check("the window shows the folder", shows(pid, MODEL))
        check("the pack is there at once, without a restart", shows(pid, READY))
        check("the folder is stored", stored_folder() == MODEL, stored_folder())
        subprocess.run(["import", "-window", "root", os.environ.get(
            "TERVALA_SCREENSHOT", os.path.join(empty, "model-folder.png"))], check=False)

        check("the default location comes back", press(pid, "push button", "기본 위치로"))
        check("the window offers the download again", shows(pid, "기본 위치 (받은 언어팩)") and
              found(pid, "push button", "받기") is not None)
        check("and the folder is forgotten", run_until(lambda: stored_folder() is None, 10),
              stored_folder())
        check("the program is still running", program.poll() is None, program.poll())
    finally:
        ended = program.poll()
        stopped(program)
        if failures or ended is not None:
            log.seek(0)
            print(log.read())
    return verdict()


if __name__ == "__main__":
    sys.exit(main())
