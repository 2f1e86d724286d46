#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages a purpose needs, when missing:
#   scripts/deps.sh run     building the programs and running them (scripts/run.sh)
#   scripts/deps.sh [all]   that, plus everything the tests, the fuzzers, the
#                           package checks and the Windows programs need
#                           (JT605FW_FUZZ=0 skips the fuzzing compiler,
#                           JT605FW_WINDOWS=0 the Windows tool chain and Wine)
set -euo pipefail
purpose=${1:-all}

# Building (the test programs are part of every build tree, the layering
# check is configured with Python, the manual pages are made by help2man) and
# running: the desktop program draws its Windows fonts with Liberation's.
packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  nlohmann-json3-dev
  qt6-base-dev libgl-dev
  help2man python3
  fonts-liberation
  # The message catalogues are compiled by gettext's msgfmt; the Japanese
  # texts are drawn (and measured by the tests) with IPA's Gothic; Qt's own
  # texts (the file dialog's) come in the same languages from Qt's.
  gettext fonts-ipafont-gothic qt6-translations-l10n
  # SHA-256 of firmware files (the Windows build uses the system's CNG).
  nettle-dev
)
case "$purpose" in
  run) ;;
  all)
    packages+=(libbenchmark-dev qt6-serialport-dev xvfb xauth)
    # The desktop program heard as a screen reader hears it: a session bus
    # of the test's own, the accessibility bus and its registry, and pyatspi.
    packages+=(dbus-bin dbus-daemon dbus-session-bus-common at-spi2-core python3-pyatspi)
    # man to check the manual pages, debhelper for the source package
    # (debian/), and Debian's checkers that the package test runs on what it
    # builds.
    packages+=(man-db debhelper lintian appstream desktop-file-utils)
    if [[ "${JT605FW_FUZZ:-1}" == 1 ]]; then packages+=(clang-14 libclang-rt-14-dev); fi
    # The Windows programs: cross compiler, Wine to test them, the installer maker.
    if [[ "${JT605FW_WINDOWS:-1}" == 1 ]]; then
      packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
                 wine wine64 nsis zip xdotool imagemagick x11-utils)
    fi
    ;;
  *) echo "usage: scripts/deps.sh [run | all]" >&2; exit 64 ;;
esac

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
