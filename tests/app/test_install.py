#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a temporary prefix: every file where a desktop looks for it, a valid
# desktop entry and software-centre (AppStream) entry, and the installed program keeping its
# settings in ~/.config/tarv/Tarv.ini, run by root from the prefix or from a folder it cannot
# write. Usage: test_install.py CMAKE BUILD-FOLDER
import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import SKIP, Session, Unavailable, poll  # noqa: E402

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
APP_ID = "org.example.tarvel.tarv"
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: {actual!r}, expected {expected!r}")


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_files(prefix):
    binary = os.path.join(prefix, "bin/tarv")
    check("bin/tarv is an executable", os.access(binary, os.X_OK), True)
    for size in ICON_SIZES:
        icon = os.path.join(prefix, f"share/icons/hicolor/{size}x{size}/apps/tarv.png")
        check(icon, os.path.exists(icon) and png_size(icon), (size, size))
    svg = os.path.join(prefix, "share/icons/hicolor/scalable/apps/tarv.svg")
    root = ElementTree.parse(svg).getroot() if os.path.exists(svg) else None
    check("the scalable icon", root is not None and root.tag, "{http://www.w3.org/2000/svg}svg")
    check("the scalable icon's view", root is not None and root.get("viewBox"), "0 0 256 256")
    for document in ("doc/tarv/copyright", "doc/tarv/changelog.gz", "man/man1/tarv.1.gz",
                     "man/ru/man1/tarv.1.gz"):
        path = os.path.join(prefix, "share", document)
        check(path, os.path.isfile(path), True)

    entry_path = os.path.join(prefix, f"share/applications/{APP_ID}.desktop")
    validate = subprocess.run(["desktop-file-validate", entry_path], capture_output=True, text=True)
    check("desktop-file-validate", (validate.returncode, validate.stdout + validate.stderr), (0, ""))
    parser = configparser.RawConfigParser()
    parser.optionxform = str  # keys are case-sensitive
    parser.read(entry_path, encoding="utf-8")
    entry = dict(parser["Desktop Entry"]) if parser.has_section("Desktop Entry") else {}
    wanted = {"Type": "Application", "Name": "Tarv", "Name[ru]": "Тарв", "Exec": "tarv %f",
              "Icon": "tarv", "Terminal": "false", "Categories": "Utility;TextEditor;",
              "MimeType": "text/plain;text/rtf;application/rtf;"}
    check("the desktop entry", {key: entry.get(key) for key in wanted}, wanted)
    for key in ("Comment", "Comment[ru]", "GenericName[ru]"):
        check(f"the desktop entry has {key}", bool(entry.get(key)), True)
    check_appstream(prefix, entry)


def check_appstream(prefix, entry):
    """The software centres' entry: valid with not even a pedantic note, and naming the same
    program, desktop entry and file types as the desktop entry."""
    path = os.path.join(prefix, f"share/metainfo/{APP_ID}.metainfo.xml")
    if not os.path.isfile(path):
        failures.append(f"no {path}")
        return
    # The entry alone, and the installed tree: the entry with the desktop entry it launches.
    for command, target in (("validate", path), ("validate-tree", os.path.dirname(prefix))):
        validate = subprocess.run(["appstreamcli", command, "--no-net", "--pedantic", target],
                                  capture_output=True, text=True)
        report = validate.stdout + validate.stderr
        notes = [line for line in report.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
        check(f"appstreamcli {command}", (validate.returncode, notes), (0, []))
    root = ElementTree.parse(path).getroot()
    check("the AppStream id", root.findtext("id"), APP_ID)
    check("the launchable", root.findtext("launchable[@type='desktop-id']"), f"{APP_ID}.desktop")
    check("the media types", [m.text for m in root.iterfind("provides/mediatype")],
          [m for m in entry.get("MimeType", "").split(";") if m])
    names = {n.get(XML_LANG): n.text for n in root.iterfind("name")}
    check("the names", names, {None: entry.get("Name"), "ru": entry.get("Name[ru]")})
    for tag in ("summary", "description/p"):
        languages = sorted(e.get(XML_LANG) or "" for e in root.iterfind(tag))
        check(f"the languages of {tag}", sorted(set(languages)), ["", "ru"])
    check("the release", [(r.get("version"), bool(r.get("date")))
                          for r in root.iterfind("releases/release")], [("1.3.1", True)])
    check("the content rating", root.find("content_rating") is not None
          and root.find("content_rating").get("type"), "oars-1.1")

def run_installed(binary_folder, home):
    """Starts the installed program as root, with HOME set, and ends it with Esc."""
    session = Session()
    try:
        session.environment["HOME"] = home
        session.environment.pop("XDG_CONFIG_HOME", None)
        tarv = session.start([os.path.join(binary_folder, "tarv")], cwd=home)
        window = session.window("^NoName - Tarvel")
        if not window:
            tarv.kill()
            tarv.wait()
            failures.append("the installed program showed no window")
            return
        session.run("xdotool", "windowfocus", "--sync", window)
        session.run("xdotool", "key", "Escape")
        try:
            check("the exit code after Esc", tarv.wait(60), 0)
        except subprocess.TimeoutExpired:
            tarv.kill()
            tarv.wait()
            failures.append("Esc did not end the installed program")
    finally:
        session.close()


def check_settings_place(prefix, home):
    """The installed program keeps its settings in ~/.config/tarv/Tarv.ini, also where root
    could write beside it; a Tarv.ini beside it is read, and left as it was."""
    binary_folder = os.path.join(prefix, "bin")
    beside = os.path.join(binary_folder, "Tarv.ini")
    user_copy = os.path.join(home, ".config/tarv/Tarv.ini")
    check("root may write into the install prefix's bin folder",
          os.access(binary_folder, os.W_OK), True)
    given = b"[Option]\r\nMyDir=/srv/given beside the program\r\n"
    with open(beside, "wb") as file:
        file.write(given)
    run_installed(binary_folder, home)
    with open(beside, "rb") as file:
        check("the settings beside the program, after a run", file.read(), given)
    user_settings = open(user_copy, "rb").read() if os.path.isfile(user_copy) else b""
    check("the user's copy took the settings beside the program",
          b"MyDir=/srv/given beside the program" in user_settings, True)
    os.remove(beside)
    os.remove(user_copy)

    # The program in a folder it cannot write (a read-only mount, which stops root too).
    mounted = subprocess.run(["mount", "--bind", binary_folder, binary_folder],
                             capture_output=True).returncode == 0
    if not mounted:
        raise Unavailable("mounting is refused here (the test needs root)")
    try:
        if subprocess.run(["mount", "-o", "remount,bind,ro", binary_folder],
                          capture_output=True).returncode != 0:
            raise Unavailable("a read-only remount is refused here")
        run_installed(binary_folder, home)
    finally:
        subprocess.run(["umount", binary_folder], check=True)
    check("the settings in the user's folder", os.path.isfile(user_copy), True)
    check("no settings beside the program", os.path.exists(beside), False)


def main():
    cmake, build = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        prefix = os.path.join(folder, "usr")
        install = subprocess.run([cmake, "--install", build, "--prefix", prefix],
                                 capture_output=True, text=True)
        if install.returncode != 0:
            print(install.stdout, install.stderr)
            return 1
        check_files(prefix)
        home = os.path.join(folder, "home")
        os.mkdir(home)
        skipped = None
        try:
            check_settings_place(prefix, home)
        except Unavailable as reason:
            skipped = reason
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    if skipped:
        print("skipped: the settings' place:", skipped)
        return SKIP
    return 0


if __name__ == "__main__":
    sys.exit(main())
