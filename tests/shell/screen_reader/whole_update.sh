#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# jt605fw through a whole update against jt605sim, heard through the
# accessibility bus as a screen reader hears it (listen.py): on a private
# Xvfb, under a session bus of its own, so the bus, its accessibility bus
# and the display end with the test. Passes when the status strip, the
# progress indicator and the outcome dialog said what they show, the program
# ended with status 0 and jt605sim installed the file's image byte for byte.
#   whole_update.sh JT605FW JT605SIM PYTHON
set -euo pipefail
program=$1
sim=$2
python=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../../support/whole_update_run.sh"
fail() {
  echo "FAIL: $*" >&2
  show_logs
  exit 1
}

"$python" -c 'import pyatspi' 2>/dev/null || fail "$python cannot import pyatspi (python3-pyatspi)"

start_display 1024x768
start_camera "$sim"
mkdir -p "$work/state"

# The program's history and settings stay in the test's folder.
status=0
JT605FW_COM1="$work/camera" JT605FW_DEMO_DIR="$work/demo" XDG_STATE_HOME="$work/state" \
  XDG_RUNTIME_DIR="$work" dbus-run-session -- "$python" "$here/listen.py" --program "$program" \
  --firmware "$firmware" 2>"$work/listen.log" || status=$?
cat "$work/listen.log" >&2
((status == 0)) || fail "listen.py: status $status"
expect_installed || fail "the camera does not hold the file's image"
echo "installed; heard the camera, the progress to 100 and the outcome"
