// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop program as main() runs it, with a user who answers every window
// at once: COM1 in the port dialog, FILE in the file dialog, OK everywhere
// else. COM1 is whatever JT605FW_COM1 names (the benchmark's simulator).
//   jt605bench-desktop FILE.fw
// Exits with the program's exit code; the benchmark measures the process.
#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/jt605fw_app.h"
#include "tests/shell/user/scripted_user.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: jt605bench-desktop FILE.fw\n");
    return 64;
  }
  QApplication application(argc, argv);
  std::vector<std::string> seen;
  ScriptedUser user(seen);
  user.firmwarePath = argv[1];
  user.portAnswer = ScriptedUser::ChooseCom1;
  CJt605fwApp app;
  const int code = app.Run();
  for (const std::string& line : seen) std::fprintf(stderr, "%s\n", line.c_str());
  // 0 only for a run that reached the success dialog.
  const bool success = !user.successText.empty();
  return code == 0 && success ? 0 : (code == 0 ? 1 : code);
}
