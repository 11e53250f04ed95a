#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages, English and Russian: each names every option that `tarv --help` names and
# the version `tarv --version` prints, and `man --warnings` (as lintian reads them) finds
# nothing to say. Usage: test_manual.py TARV SOURCE-FOLDER
import os
import re
import subprocess
import sys

PAGES = ["resources/tarv.1", "resources/tarv.ru.1"]


def man(*arguments):
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    return subprocess.run(["man", *arguments], capture_output=True, text=True, env=environment)


def main():
    tarv, source = sys.argv[1], sys.argv[2]
    usage = subprocess.run([tarv, "--help"], capture_output=True, text=True).stdout
    version = subprocess.run([tarv, "--version"], capture_output=True, text=True).stdout.strip()
    # The option lines of the usage text: two blanks, then the option.
    options = [m.group(1) for m in re.finditer(r"^  ([-/]\S+)", usage, re.MULTILINE)]
    failures = []
    if not {"/p", "--help", "--version"} <= set(options) or not version:
        failures.append(f"--help names {options}, --version prints {version!r}")
    for page in PAGES:
        path = os.path.join(source, page)
        warnings = man("--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path)
        if warnings.returncode != 0 or warnings.stderr:
            failures.append(f"{page}: man --warnings: {warnings.stderr.strip()}")
        shown = man("-l", path).stdout
        # The dashes of options as shown, whichever character the formatter drew them with.
        shown = shown.replace("\u2010", "-").replace("\u2212", "-")
        for option in options:
            if not re.search(r"(?<![\w/-])" + re.escape(option) + r"(?![\w-])", shown):
                failures.append(f"{page} does not name {option}")
        if version not in shown:
            failures.append(f"{page} does not name {version!r}")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
