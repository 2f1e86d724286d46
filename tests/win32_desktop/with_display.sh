#!/usr/bin/env bash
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
if [[ -n "${DISPLAY:-}" ]]; then
  "$wine" "$@" >"$log" 2>&1 </dev/null || status=$?
else
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$wine" "$@" >"$log" 2>&1 </dev/null || status=$?
fi
cat "$log"
exit "$status"
