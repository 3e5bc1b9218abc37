#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Pelorin needs to build, run and test. Does nothing when they
# are all there; uses sudo when not run as root.
set -euo pipefail
packages=(
    cmake ninja-build g++ pkg-config clang-format
    qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins
    libgl-dev
    qt6-charts-dev libqt6opengl6-dev libbenchmark-dev fonts-noto-cjk xvfb xauth zlib1g-dev locales
    qt6-translations-l10n
    # the manual pages, and the Debian package and its check
    help2man dpkg-dev lintian appstream desktop-file-utils man-db
    # sharing the feed: the MQTT client library, and a broker and its clients for the tests
    libmosquitto-dev mosquitto mosquitto-clients
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
