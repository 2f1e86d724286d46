// SPDX-License-Identifier: GPL-2.0-or-later
// The Linux jt605fw-cli against jt605sim on a pty, named by its device path.
#include "tests/cli/cli_scenarios.h"

#include <cstdlib>

namespace {

class NativeRunner : public CliRunner {
 public:
  bool IsWine() const override { return false; }
  std::string Program() const override { return JT605FW_CLI_PATH; }
  std::vector<std::string> Prefix() const override { return {}; }
  bool StartSim(SimProcess& sim, std::vector<std::string> args) const override { return sim.Start(args); }
  std::string Port(const SimProcess& sim) const override { return sim.DevicePath(); }
  std::string AbsentPort() const override { return "/dev/jt605-no-such-device"; }
  std::string Text(std::string text) const override { return text; }
  // Under $XDG_STATE_HOME, which the test points at a folder of its own.
  std::string HistoryPath() const override {
    const char* state = std::getenv("XDG_STATE_HOME");
    return state ? std::string(state) + "/jt605fw/history.jsonl" : std::string();
  }
  int Patience(int seconds) const override { return seconds; }
};

}  // namespace

std::unique_ptr<CliRunner> MakeCliRunner() { return std::make_unique<NativeRunner>(); }
