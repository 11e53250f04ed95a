#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts CUPS when it is not running and makes a PDF queue the default printer, for the print tests.
# Needs root (or sudo); without it the print tests say they were skipped.
set -uo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null && sudo -n true 2>/dev/null || { echo "print-queue: not root, skipped"; exit 0; }
    sudo="sudo"
fi
running() { lpstat -r 2>/dev/null | grep -q "is running"; }
wait_running() {
    for _ in $(seq 1 100); do running && return 0; sleep 0.1; done
    echo "print-queue: the CUPS scheduler did not start" >&2
    return 1
}
running || $sudo /usr/sbin/cupsd
wait_running || exit 1
# Completed jobs keep their files in the spool, so that tests can read what was printed.
if ! grep -q '^PreserveJobFiles Yes' /etc/cups/cupsd.conf; then
    $sudo cupsctl PreserveJobFiles=Yes PreserveJobHistory=Yes
    sleep 1
    running || $sudo /usr/sbin/cupsd
    wait_running || exit 1
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
    $sudo lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null
fi
$sudo lpadmin -d PDF
lpstat -d
