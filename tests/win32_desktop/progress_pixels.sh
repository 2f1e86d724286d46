#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Windows program's progress window against the Qt program's, pixel by
# pixel at 0, 42, 50 and 100 percent: jt605fw.exe draws its client area with
# the window's own drawing code into BMP files, and the Linux tool draws the
# Qt window through its own progress callback and compares.
#   progress_pixels.sh JT605FW.EXE LINUX-COMPARE-TOOL
set -euo pipefail
exe=$1
compare=$2
here=$(cd "$(dirname "$0")" && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Wine sees the Linux root as drive Z:.
"$here/with_display.sh" "$exe" --render-progress "Z:${folder//\//\\}"
"$compare" "$folder"
