#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Photographs the real program for the README: under a virtual X server it
# runs jt605fw against jt605sim, answers every window as a user would and
# saves the main window with the port dialog, the progress window half way
# and the success dialog into docs/screenshots/. Takes as long as a real
# download (a few minutes). With a LANGUAGE (de, ja), the program runs in
# it and the port dialog, the progress window and the success dialog are
# saved as LANGUAGE-*.png, cut to the status strip and the window and with
# their colours reduced to keep them small.
#   scripts/screenshots.sh [BUILD_DIR [LANGUAGE]]   (default: build, English)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-build}
language=${2:-}

bash scripts/deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target jt605fw jt605sim

workdir=$(mktemp -d)
source scripts/demo_camera.sh
mkdir -p "$workdir/demo" "$workdir/shots"
"$build/sim/jt605sim" --write-demo-firmware "$workdir/demo/jt605-demo-1.06.fw" --version 1.06
start_demo_camera "$build/sim/jt605sim" "$workdir" --exit-after-end

locale=()
if [[ -n "$language" ]]; then locale=(LANGUAGE="$language" LC_ALL= LC_MESSAGES= LANG=C.UTF-8); fi
env "${locale[@]}" JT605FW_COM1="$workdir/camera" JT605FW_DEMO_DIR="$workdir/demo" JT605FW_SCREENSHOT_DIR="$workdir/shots" \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$build/shell/jt605fw"

mkdir -p docs/screenshots
copy() {
  if [[ -f "$workdir/shots/$1.png" ]]; then
    cp "$workdir/shots/$1.png" "docs/screenshots/$2.png"
    echo "docs/screenshots/$2.png"
  else
    echo "missing: $1 ($2)" >&2
  fi
}
if [[ -n "$language" ]]; then
  for shot in dialog-107:port-dialog progress:progress-window dialog-104:success-dialog; do
    name="$language-${shot#*:}"
    copy "${shot%%:*}" "$name"
    # The strip and the window, from the top left corner; the rest is the picture.
    [[ -f "docs/screenshots/$name.png" ]] &&
      convert "docs/screenshots/$name.png" -crop 700x480+0+0 +repage -colors 64 "PNG8:docs/screenshots/$name.png"
  done
  exit 0
fi
copy dialog-107 main-window-port-dialog
copy file-dialog file-dialog
copy progress progress-window
copy dialog-104 success-dialog
