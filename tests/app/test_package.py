#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as CPack makes it from the build: its name, its files, the run-time
# dependencies dpkg-shlibdeps found in the binary plus the fonts, and a hardened binary (as
# readelf and lintian see it; lintian's whole report is printed).
# Usage: test_package.py CPACK BUILD-FOLDER
import os
import re
import subprocess
import sys
import tempfile

ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
# What the binary links (found by dpkg-shlibdeps), the font it draws its text with, and the
# stand-ins for the help banner's fonts, without which the banner's texts do not fit.
NEEDED = ["libc6", "libstdc++6", "libgcc-s1", "libqt6core6", "libqt6gui6", "libqt6widgets6",
          "libqt6printsupport6", "fonts-dejavu-core", "fonts-liberation2", "fonts-wine"]


def hardening_faults(binary):
    """What the binary lacks of Debian's hardening: a position-independent executable, a
    relocation table made read-only and bound at start, fortified libc calls, the stack
    protector."""
    def readelf(*options):
        return subprocess.run(["readelf", "-W", *options, binary], capture_output=True,
                              text=True).stdout

    faults = []
    if "Type:                              DYN" not in readelf("-h"):
        faults.append("the program is not position-independent (PIE)")
    if "GNU_RELRO" not in readelf("-l"):
        faults.append("the program has no read-only relocations (relro)")
    dynamic = readelf("-d")
    if not re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", dynamic):
        faults.append("the program's symbols are not bound at start (bindnow)")
    symbols = readelf("--dyn-syms")
    if not re.search(r"\b__\w+_chk\b", symbols):
        faults.append("the program calls no fortified libc function (fortify)")
    if "__stack_chk_fail" not in symbols:
        faults.append("the program has no stack protector")
    return faults


def lintian_faults(package):
    """Lintian's notes on the package, printed whole; any of them about hardening or the manual
    pages (lintian reads them with `man --warnings`) is a fault."""
    run = subprocess.run(["lintian", "--display-info", "--pedantic", "--display-experimental",
                          "--tag-display-limit", "0", "--fail-on", "none", package],
                         capture_output=True, text=True)
    if run.returncode != 0:
        return [f"lintian failed ({run.returncode}): {run.stderr}"]
    print("lintian:", run.stdout or "(no notes)", sep="\n")
    faulty = r"[EWIPX]: .*: (hardening-|\S*manpage|groff-message|hyphen-used-as-minus-sign)"
    return [f"lintian: {line}" for line in run.stdout.splitlines() if re.match(faulty, line)]


def main():
    cpack, build = sys.argv[1], sys.argv[2]
    # A build without Debian's hardening flags (the sanitizers' own) has none to check.
    hardened = len(sys.argv) < 4 or sys.argv[3] == "hardened"
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        made = subprocess.run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"),
                               "-G", "DEB", "-B", folder], capture_output=True, text=True)
        package = os.path.join(folder, "tarv_1.3.1_amd64.deb")
        if made.returncode != 0 or not os.path.exists(package):
            print(made.stdout, made.stderr)
            print("FAIL: no", os.path.basename(package), "among", os.listdir(folder))
            return 1

        def field(name):
            return subprocess.run(["dpkg-deb", "-f", package, name], capture_output=True,
                                  text=True).stdout.strip()

        for name, expected in (("Package", "tarv"), ("Version", "1.3.1"),
                               ("Architecture", "amd64"), ("Section", "editors")):
            if field(name) != expected:
                failures.append(f"{name}: {field(name)!r}, expected {expected!r}")
        depends = {re.split(r"[ (]", d.strip())[0] for d in field("Depends").split(",")}
        missing = [name for name in NEEDED if name not in depends]
        if missing:
            failures.append(f"Depends {field('Depends')!r} lacks {missing}")

        listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True,
                                 text=True).stdout.splitlines()
        files = {line.split()[-1].lstrip(".") for line in listing if not line.startswith("d")}
        expected = {"/usr/bin/tarv", "/usr/share/applications/org.example.tarvel.tarv.desktop",
                    "/usr/share/metainfo/org.example.tarvel.tarv.metainfo.xml",
                    "/usr/share/icons/hicolor/scalable/apps/tarv.svg",
                    "/usr/share/doc/tarv/copyright", "/usr/share/doc/tarv/changelog.gz",
                    "/usr/share/man/man1/tarv.1.gz", "/usr/share/man/ru/man1/tarv.1.gz"}
        expected |= {f"/usr/share/icons/hicolor/{s}x{s}/apps/tarv.png" for s in ICON_SIZES}
        if files != expected:
            failures.append(f"files: extra {sorted(files - expected)}, "
                            f"missing {sorted(expected - files)}")
        owners = {tuple(line.split()[1].split("/")) for line in listing}
        if owners != {("root", "root")}:
            failures.append(f"owners: {owners}")
        binary = next((line for line in listing if line.endswith("/usr/bin/tarv")), "")
        if not binary.startswith("-rwxr-xr-x"):
            failures.append(f"the program's mode: {binary}")

        # The binary is stripped: debugging data stays out of the package.
        subprocess.run(["dpkg-deb", "-x", package, os.path.join(folder, "root")], check=True)
        sections = subprocess.run(["readelf", "-S", os.path.join(folder, "root/usr/bin/tarv")],
                                  capture_output=True, text=True).stdout
        if ".debug_info" in sections or ".symtab" in sections:
            failures.append("the program in the package is not stripped")
        if hardened:
            failures += hardening_faults(os.path.join(folder, "root/usr/bin/tarv"))
            failures += lintian_faults(package)
        else:
            print("built without the hardening flags (TARV_HARDEN=OFF): not checked")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
