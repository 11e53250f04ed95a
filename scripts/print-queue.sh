#!/usr/bin/env bash
# Starts CUPS when it is not running and makes a PDF queue the default printer, for the print tests.
# Needs root (or sudo); without it the print tests say they were skipped.
set -uo pipefail
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null && sudo -n true 2>/dev/null || { echo "print-queue: not root, skipped"; exit 0; }
    sudo="sudo"
fi
if ! lpstat -r >/dev/null 2>&1; then
    $sudo /usr/sbin/cupsd
    for _ in $(seq 1 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
fi
# Completed jobs keep their files in the spool, so that tests can read what was printed.
$sudo cupsctl PreserveJobFiles=Yes PreserveJobHistory=Yes >/dev/null 2>&1 || true
if ! lpstat -p PDF >/dev/null 2>&1; then
    $sudo lpadmin -p PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
fi
$sudo lpadmin -d PDF
lpstat -d
