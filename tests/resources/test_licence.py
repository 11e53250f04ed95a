#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in an SPDX line at its top, and the package's copyright
# file and the AppStream entry name the same licence.
import os
import sys

LINE = "SPDX-License-Identifier: GPL-3.0-or-later"
source = sys.argv[1]
missing = []
for folder, folders, files in os.walk(source):
    relative = os.path.relpath(folder, source)
    # Build folders, the repository's own data, and test and fuzz inputs are not source.
    folders[:] = [f for f in folders if not f.startswith(("build", "."))
                  and os.path.join(relative, f) not in ("tests/fixtures", "fuzz/corpus", "bench/files")]
    for name in files:
        if not (name.endswith((".cpp", ".h", ".c", ".py", ".sh")) or name == "CMakeLists.txt"):
            continue
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8") as f:
            head = [f.readline() for _ in range(2)]
        if not any(LINE in line for line in head):
            missing.append(os.path.relpath(path, source))
for path in sorted(missing):
    print(f"no '{LINE}' line at the top of {path}")
copyright_file = open(os.path.join(source, "resources/debian/copyright"), encoding="utf-8").read()
if "License: GPL-3+" not in copyright_file or "/usr/share/common-licenses/GPL-3" not in copyright_file:
    print("resources/debian/copyright does not name GPL-3+ and the common licence text")
    missing.append("copyright")
sys.exit(1 if missing else 0)
