// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <array>
#include <string>
#include <vector>

#include "sim/camera_options.h"

// The command line of jt605sim.
struct SimArgs {
  CameraOptions camera;
  std::string linkPath;      // --link: symlink to the slave device
  std::string imageOut;      // --image-out
  std::string summaryFile;   // --summary; empty: stdout
  std::string demoFile;      // --write-demo-firmware
  std::string replayFile;    // --replay: a jt605fw-cli --trace file to play
  std::string replayPort;    // --replay-port: the camera's port in it
  std::array<char, 4> fileVersion{'0', '1', '0', '6'};
  bool realtime = false;
  bool exitAfterEnd = false;
  double idleExitSeconds = 0;  // 0: never
  bool help = false;
};

// Exit code for a bad command line (BSD's EX_USAGE).
inline constexpr int kUsageExitCode = 64;

// False with a one-line reason in `error` for an unknown option, a missing
// or malformed value.
bool ParseSimArgs(const std::vector<std::string>& args, SimArgs& out, std::string& error);
std::string SimUsage();
