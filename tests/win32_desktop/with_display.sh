#!/usr/bin/env bash
# Runs a Windows program of the tests through Wine with an X display: the
# one in DISPLAY when there is one, else a private Xvfb for this run only.
# WINEPREFIX and the Wine server are the caller's (the Windows test script
# makes one prefix and one persistent server for the whole run).
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
wine=${JT605FW_WINE:-wine}
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$wine" "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$wine" "$@"
