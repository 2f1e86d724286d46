#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The README's run command.
#   scripts/run.sh            demo: jt605sim as the camera on COM1, a demo
#                             firmware file in demo/, then jt605fw (or, with no
#                             display, jt605fw-cli) against it
#   scripts/run.sh --camera   jt605fw with the real serial ports, no simulator
#   scripts/run.sh --cameras N
#                             N simulated cameras (1..9), all updated at once
#                             by jt605fw-cli
#   scripts/run.sh COMn|/dev/ttyX
#                             the same, with that port (jt605fw offers COM1 to
#                             COM9; a device path is mapped to COM1)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

# JT605FW_BUILD_DIR: another build tree (default build/). JT605FW_NO_BUILD=1:
# run the programs of that tree as they are, without looking for missing
# packages or building (the tests run the demo from the tree they are in).
build=${JT605FW_BUILD_DIR:-build}
if [[ "${JT605FW_NO_BUILD:-0}" != 1 ]]; then
  bash scripts/deps.sh run
  bash scripts/build.sh "$build"
fi

gui=$build/shell/jt605fw
cli=$build/cli/jt605fw-cli
sim=$build/sim/jt605sim

have_display() { [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; }

# The demo camera and its firmware file.
demo_firmware() {
  mkdir -p demo
  firmware=demo/jt605-demo-1.06.fw
  "$sim" --write-demo-firmware "$firmware" --version 1.06
}

if [[ "${1:-}" == --cameras ]]; then
  count=${2:-}
  if [[ ! $count =~ ^[1-9]$ ]]; then
    echo "usage: scripts/run.sh --cameras N (1 to 9)" >&2
    exit 64
  fi
  demo_firmware
  workdir=$(mktemp -d)
  sims=()
  end_cameras() {
    local pid
    for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$workdir"
  }
  trap end_cameras EXIT
  trap 'exit 130' INT TERM
  ports=()
  for n in $(seq "$count"); do
    "$sim" --link "$workdir/camera$n" --ident "DEMO CAMERA $n" >"$workdir/sim$n.out" 2>&1 &
    sims+=($!)
    export "JT605FW_COM$n=$workdir/camera$n"
    ports+=(--port "COM$n")
  done
  for n in $(seq "$count"); do
    for _ in $(seq 100); do [[ -e "$workdir/camera$n" ]] && break; sleep 0.1; done
  done
  echo "$count demo cameras on COM1..COM$count; demo firmware: $firmware" >&2
  "$cli" update "${ports[@]}" --yes "$firmware"
  exit
fi

if [[ $# -gt 0 ]]; then
  case "$1" in
    --camera) ;;
    COM[1-9]) ;;
    /*) export JT605FW_COM1="$1" ;;
    *) echo "usage: scripts/run.sh [--camera | --cameras N | COM1..COM9 | /dev/DEVICE]" >&2; exit 64 ;;
  esac
  if have_display; then
    exec "$gui"
  fi
  port=COM1
  [[ "$1" == COM[1-9] ]] && port="$1"
  echo "No display: use the terminal front end, e.g. $cli update --port $port FILE.fw" >&2
  exit 1
fi

demo_firmware

workdir=$(mktemp -d)
source scripts/demo_camera.sh
start_demo_camera "$sim" "$workdir" --summary "$workdir/summary.json"
export JT605FW_COM1="$workdir/camera"
echo "Demo camera on COM1 ($(readlink "$workdir/camera")); demo firmware: $firmware" >&2

if have_display; then
  JT605FW_DEMO_DIR="$here/demo" "$gui"
else
  echo "No display: running the demo in the terminal." >&2
  "$cli" update --port COM1 --yes "$firmware"
fi
