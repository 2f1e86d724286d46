// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/desktop_options.h"

// Sorts the command line into help, version or run, and supplies the texts for the first two.
// Arguments are compared whole and in order, so "--version --help" asks for the version, and an
// argument not recognised here never stops a run. The caller passes the arguments without the
// program name and prints the returned text itself.
DesktopRequest DesktopRequestOf(const std::vector<std::string_view>& args) {
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") return DesktopRequest::kHelp;
    if (arg == "--version") return DesktopRequest::kVersion;
  }
  return DesktopRequest::kRun;
}

// The exit statuses named here must agree with kNoDisplayStatus and with what main returns after a
// run.
std::string DesktopUsage() {
  return "Usage:\n"
         "  jt605fw\n"
         "  jt605fw --help | --version\n"
         "\n"
         "Installs a firmware file in a Norvo JT605 Zoom camera on a serial line, in a\n"
         "desktop window: pick the camera's port (COM1..COM9, or AUTO to try them in\n"
         "turn), see its identification and firmware version, pick the *.fw file and\n"
         "follow the progress window to the outcome. Ctrl+Q quits.\n"
         "\n"
         "Options:\n"
         "  --help       this text\n"
         "  --version    the program's version\n"
         "\n"
         "COMn is the device in $JT605FW_COMn when set, else the n-th serial port\n"
         "(USB adapters, then ACM boards, then on-board ports). A port that another\n"
         "program holds, or has locked in /var/lock or /run/lock, is not used.\n"
         "Every update attempt is recorded in $XDG_STATE_HOME/jt605fw/history.jsonl\n"
         "(default ~/.local/state/jt605fw/history.jsonl); jt605fw-cli history lists it.\n"
         "\n"
         "Exit status: 0 when the window was closed, 1 when there is no display to\n"
         "show it on (DISPLAY and WAYLAND_DISPLAY unset or unreachable; jt605fw-cli\n"
         "runs the same update in a terminal).\n";
}

// The view is copied into a string first because operator+ does not join a string and a
// string_view.
std::string DesktopVersionLine(std::string_view version) {
  return "jt605fw " + std::string(version) + "\n";
}
