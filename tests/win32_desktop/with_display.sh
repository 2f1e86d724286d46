#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a Windows program of the tests through Wine with an X display: the
# one in DISPLAY when there is one, else a private Xvfb for this run only.
# WINEPREFIX and the Wine server are the caller's (the Windows test script
# makes one prefix and one persistent server for the whole run).
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
wine=${JT605FW_WINE:-wine}
# Helpers that Wine starts for a display (explorer) inherit the program's
# output and outlive it: they get a file, never the caller's pipe, which
# would then not close.
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  # The server picks a free display and tells which: tests that start side
  # by side never race for one.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
fi
status=0
"$wine" "$@" >"$work/output" 2>&1 </dev/null || status=$?
cat "$work/output"
exit "$status"
