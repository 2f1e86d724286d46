// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/cli_options.h"

// Supplies the parts of the help text that differ by system, here for device paths, lock
// directories and signals. The strings are matched to the members of SystemUsage by position
// alone, so their order must be kept.
const SystemUsage& ThisSystemUsage() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const SystemUsage usage{
      "  ports    list COM1..COM9: the device behind each, its driver, USB\n"
      "           vendor:product, serial number and product text, and whether\n"
      "           it is missing, locked or in use by another program\n",
      "  --port P     auto (default: COM1 to COM9 in turn), COM1..COM9, or a\n"
      "               device path such as /dev/ttyUSB0 or /dev/serial/by-id/...\n"
      "               (used as COM1); given again, several cameras at once;\n"
      "               all: every port present and not locked or held\n",
      "COMn is the device in $JT605FW_COMn when set, else the n-th serial port\n"
      "(USB adapters, then ACM boards, then on-board ports). A port that another\n"
      "program holds, or has locked in /var/lock or /run/lock, is not used.\n"
      "Every update attempt is recorded in $XDG_STATE_HOME/jt605fw/history.jsonl\n"
      "(default ~/.local/state/jt605fw/history.jsonl).\n",
      "Ctrl+C,\nSIGTERM, SIGHUP",
  };
  return usage;
}
