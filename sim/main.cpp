// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/demo_firmware.h"
#include "sim/pty_camera.h"
#include "sim/replay_camera.h"
#include "sim/sim_options.h"

// Turns the command line into one run: writing a demo firmware file, the replay camera, or the
// pseudo-terminal camera. They are tried in that order and the first one asked for wins, with the
// pseudo-terminal as the default.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  SimArgs parsed;
  std::string error;
  if (!ParseSimArgs(args, parsed, error)) {
    std::fprintf(stderr, "jt605sim: %s\n(see jt605sim --help)\n", error.c_str());
    return kUsageExitCode;
  }
  if (parsed.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.demoFile.empty()) {
    std::vector<uint8_t> file = MakeDemoFirmware(parsed.fileVersion);
    std::ofstream f(parsed.demoFile, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open also ends up here, because it sets the stream's fail state and the write does
    // not clear it.
    if (!f) {
      std::fprintf(stderr, "jt605sim: cannot write %s\n", parsed.demoFile.c_str());
      return 1;
    }
    return 0;
  }
  if (!parsed.replayFile.empty()) return RunReplayCamera(parsed);
  return RunPtyCamera(parsed);
}
