// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

// Supplies the system's own parts of the help text, here for Windows port names and the console
// window. The strings fill SystemUsage by position, so a swapped pair would still compile.
const SystemUsage& ThisSystemUsage() {
  // The text holds percent signs, which a printf format would misread, and doubled backslashes:
  // the second port example prints as \\.\COM12.
  static const SystemUsage usage{
      "  ports    list COM1..COM9: the port behind each, the name the system\n"
      "           gives it (\"USB Serial Port (COM3)\"), and whether it is there\n",
      "  --port P     auto (default: COM1 to COM9 in turn), COM1..COM9, or a\n"
      "               port name such as COM12 or \\\\.\\COM12 (used as COM1);\n"
      "               given again, several cameras at once; all: every port\n"
      "               there and not held by another program\n",
      "COMn is the port that %JT605FW_COMn% names when set (for example COM12),\n"
      "else the system's own COMn. A port that another program has open cannot\n"
      "be used (Windows gives a port to one program at a time).\n"
      "Every update attempt is recorded in %LOCALAPPDATA%\\jt605fw\\history.jsonl.\n",
      "Ctrl+C,\na closed console window",
  };
  return usage;
}
