#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing Tarv need; installs only what is missing.
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libgl-dev
    fonts-dejavu-core fonts-liberation2 fonts-wine fontconfig
    xvfb xdotool x11-utils imagemagick
    qt6-svg-dev desktop-file-utils appstream dpkg-dev lintian python3-pyatspi at-spi2-core dbus-daemon
    cups cups-bsd printer-driver-cups-pdf poppler-utils
    libbenchmark-dev clang libclang-rt-14-dev clang-format
    acl e2fsprogs
    libglib2.0-dev libhunspell-dev hunspell-ru hunspell-en-us
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
