#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages that building and testing need, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-serialport-dev libgl-dev
  fonts-liberation xvfb xauth
  python3
)
# The manual pages (help2man at build time, man to check them) and Debian's
# checkers that the package test runs on the .deb.
packages+=(help2man man-db lintian appstream desktop-file-utils)
if [[ "${JT605FW_FUZZ:-1}" == 1 ]]; then packages+=(clang-14 libclang-rt-14-dev); fi
# The Windows programs: cross compiler, Wine to test them, the installer maker.
# JT605FW_WINDOWS=0 skips them.
if [[ "${JT605FW_WINDOWS:-1}" == 1 ]]; then
  packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
             wine wine64 nsis zip xdotool imagemagick x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
