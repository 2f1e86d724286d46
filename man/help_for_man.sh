#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the program named by $JT605FW_MAN_PROGRAM for help2man. Its --help
# lists the usage lines under a "Usage:" line of their own (or starts
# "usage: LINE"); help2man reads a synopsis only in the "Usage: LINE" /
# "  or:  LINE" form, so the block is rewritten to that form. Everything
# else passes unchanged.
set -euo pipefail
if [ "${1:-}" != "--help" ]; then exec "$JT605FW_MAN_PROGRAM" "$@"; fi
"$JT605FW_MAN_PROGRAM" --help | awk '
  state == 0 && $0 == "Usage:" { state = 1; next }
  state == 0 && /^usage: / { sub(/^usage: /, ""); print "Usage: " $0; print ""; state = 2; next }
  state == 1 && /^  [^ ]/ { sub(/^  /, ""); print (first++ ? "  or:  " : "Usage: ") $0; next }
  state == 1 { state = 2 }
  { print }
'
