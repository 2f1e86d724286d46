// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/simproc/sim_summary.h"

// The real jt605sim program on a pseudo-terminal, for end-to-end tests of
// the serial backend:
//   SimProcess sim;
//   ASSERT_TRUE(sim.Start({"--start-update-mode"}, 2)) << sim.Error();  // JT605FW_COM2
//   ... open "COM2" through the real backend ...
//   ASSERT_TRUE(sim.Stop());  sim.Summary().outcome == "installed"
// The summary goes to a temporary file that Stop() reads back.
class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();  // stops the program if it still runs
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts jt605sim with `args` and waits (at most 10 s) for its device
  // path; with `comSlot` 1..9 also sets JT605FW_COM<slot> to that path.
  bool Start(const std::vector<std::string>& args = {}, int comSlot = 0);
  // Sets JT605FW_COM<slot> to the device path.
  void MapToCom(int slot) const;
  // SIGTERM, then waits (at most 10 s, then SIGKILL) and reads the summary.
  bool Stop();
  // For --exit-after-end / --idle-exit: waits up to `timeoutMs` for the
  // program to end by itself, then reads the summary. False if it did not.
  bool WaitExit(int timeoutMs);

  bool Running() const { return pid > 0; }
  const std::string& DevicePath() const { return devicePath; }
  const SimSummary& Summary() const { return summary; }
  int ExitCode() const { return exitCode; }  // -1 when killed by a signal
  const std::string& Error() const { return error; }
  pid_t Pid() const { return pid; }

  // The jt605sim built with this tree.
  static std::string BinaryPath();

 private:
  bool Reap(int timeoutMs);
  bool ReadSummary();

  pid_t pid = -1;
  int stdoutFd = -1;
  std::string devicePath;
  std::string summaryPath;
  std::string tempDir;
  SimSummary summary;
  int exitCode = -1;
  std::string error;
};
