#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The running program as a screen reader reads it over the accessibility bus (AT-SPI): the five
# status panels named by their texts, after start-up and as they change, and the toolbar buttons
# named by their hints. Usage: test_accessibility.py TARV-BINARY
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import SKIP, Session, Unavailable, poll  # noqa: E402

MODIFIED, INSERT, OVERWRITE = "Изменен", "Вставка", "Замена"
# The toolbar's buttons in order, each read by its hint; separators are not buttons.
TOOLBAR = ["Создать", "Открыть...", "Сохранить", "Вырезать", "Копировать", "Вставить",
           "Отменить", "Вернуть", "Найти...", "Найти далее", "Заменить..."]

failures = []
pyatspi = None  # imported once the session bus is ours


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: read {actual!r}, expected {expected!r}")


def tree_lines(node, depth=0, in_menu=False):
    """The tree as a screen reader walks it: what is on screen, and the items of the menus."""
    in_menu = in_menu or node.getRoleName() == "popup menu"
    if not in_menu and not node.getState().contains(pyatspi.STATE_VISIBLE):
        return []
    text = ""
    if node.getRoleName() == "text":
        content = node.queryText()
        text = f" text {content.getText(0, 12)!r}... caret {content.caretOffset}"
    lines = [f"{'  ' * depth}{node.getRoleName()}: {node.name!r}{text}"]
    for child in node:
        if child is not None:
            lines += tree_lines(child, depth + 1, in_menu)
    return lines


def find_all(node, role):
    found = [node] if node.getRoleName() == role else []
    for child in node:
        if child is not None:
            found += find_all(child, role)
    return found


def main():
    binary = os.path.abspath(sys.argv[1])
    try:
        session = Session(bus=True)
    except Unavailable as reason:
        print("skipped:", reason)
        return SKIP
    folder = tempfile.TemporaryDirectory()
    tarv = None
    try:
        environment = session.environment
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        environment["HOME"] = folder.name
        # The reader below talks to the accessibility bus of our session.
        os.environ.update({k: environment[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        try:
            global pyatspi
            import pyatspi
        except ImportError:
            print("python3-pyatspi is missing (scripts/setup.sh installs it)")
            return 1

        # 123456 one-letter lines: the statistics are six-digit figures, wider than the panel.
        document = os.path.join(folder.name, "doc.txt")
        with open(document, "wb") as file:
            file.write(b"a\r\n" * 123455 + b"a")
        bin_folder = os.path.join(folder.name, "bin")
        os.mkdir(bin_folder)
        copy = os.path.join(bin_folder, "tarv")  # its settings stay in the test's folder
        subprocess.run(["cp", binary, copy], check=True)
        tarv = session.start([copy, document], cwd=folder.name)

        def application():
            try:
                desktop = pyatspi.Registry.getDesktop(0)
                return next((a for a in desktop if a is not None and a.name == "tarv"), None)
            except Exception:  # the bus is still coming up
                return None

        # What a reader is told: the new names of the panels, as the toolkit announces them.
        announced = []

        def on_name_change(event):
            if event.source is not None and event.source.getRoleName() == "label":
                announced.append(event.source.name)

        pyatspi.Registry.registerEventListener(on_name_change,
                                               "object:property-change:accessible-name")
        from gi.repository import GLib
        context = GLib.MainContext.default()

        def pumped(what):
            """what, once the events that came in meanwhile have been handled."""
            def check():
                while context.iteration(False):
                    pass
                return what()
            return check

        app = poll(pumped(application), 90)
        if app is None:
            if tarv.poll() is not None:
                failures.append(f"the program ended with {tarv.returncode}")
            else:
                failures.append("the program never appeared on the accessibility bus")
            return report(None)

        def panels():
            bars = find_all(app, "status bar")
            if len(bars) != 1:
                return None
            names = [panel.name for panel in bars[0]]
            return names if len(names) == 5 else None

        def panels_become(expected, timeout=60):
            return poll(pumped(lambda: panels() == expected and panels()), timeout) or panels()

        name = " " + document
        expected = ["1 : 1", "123456 : 123456", "", INSERT, name]
        check("panels after start-up", panels_become(expected), expected)
        print("\n".join(tree_lines(app)))

        buttons = [b.name for bar in find_all(app, "tool bar")
                   for b in bar if b is not None and b.getRoleName() == "push button"
                   and b.getState().contains(pyatspi.STATE_VISIBLE)]
        check("toolbar buttons", buttons, TOOLBAR)

        window = session.window("^doc\\.txt - Tarvel")
        if not window:
            failures.append("no window titled with the file's name")
            return report(app)
        session.run("xdotool", "windowfocus", "--sync", window)
        session.run("xdotool", "type", "--delay", "30", "xyz")
        expected = ["1 : 4", "", MODIFIED, INSERT, name]
        check("panels after typing", panels_become(expected), expected)
        for change in ("1 : 4", MODIFIED):
            if not poll(pumped(lambda: change in announced), 30):
                failures.append(f"the change to {change!r} was not announced: {announced}")
        session.run("xdotool", "key", "Insert", "F6")
        expected = ["1 : 4", "123456 : 123459", MODIFIED, OVERWRITE, name]
        check("panels after Insert and F6", panels_become(expected), expected)
        editors = find_all(app, "text")
        check("the editing area", [e.name for e in editors], ["Текст документа"])
        if editors:
            content = editors[0].queryText()
            check("the text and caret", (content.getText(0, 6), content.caretOffset), ("xyza\na", 3))
        return report(app)
    finally:
        if tarv is not None:
            tarv.kill()
            tarv.wait()
        session.close()
        folder.cleanup()


def report(app):
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
