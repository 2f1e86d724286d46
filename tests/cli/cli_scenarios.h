// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The terminal program's scenarios, one table run by two runners: the Linux
// jt605fw-cli against jt605sim on a pty (cli_sim_tests) and jt605fw-cli.exe
// under Wine against the same simulator behind a Wine COM port
// (cli_wine_tests). Each test program defines MakeCliRunner().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/simproc/sim_process.h"
#include "tests/workflow/temp_files.h"

class CliRunner {
 public:
  virtual ~CliRunner() = default;
  // Why this runner cannot run here; empty when it can.
  virtual std::string Unavailable() const { return {}; }
  virtual bool IsWine() const = 0;
  // What is spawned, and the arguments that come before the program's own.
  virtual std::string Program() const = 0;
  virtual std::vector<std::string> Prefix() const = 0;
  // Starts the camera; false with the cause in `sim.Error()`.
  virtual bool StartSim(SimProcess& sim, std::vector<std::string> args) const = 0;
  // The --port the program is given for the camera started last, and one
  // where no device is.
  virtual std::string Port(const SimProcess& sim) const = 0;
  virtual std::string AbsentPort() const = 0;
  // Program text as the tests compare it (Windows' CR LF as LF).
  virtual std::string Text(std::string text) const = 0;
  // The history file the program writes; empty while there is none.
  virtual std::string HistoryPath() const = 0;
  // How long to wait for output that natively comes within `seconds`.
  virtual int Patience(int seconds) const = 0;
  virtual void CleanUp() const {}
};

std::unique_ptr<CliRunner> MakeCliRunner();

// A table's test with this program's runner: skipped where it cannot run,
// with a folder of its own and a camera it may start.
template <typename Row>
class CliRunnerTest : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    const std::string why = runner->Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  void TearDown() override { runner->CleanUp(); }

  std::unique_ptr<CliRunner> runner = MakeCliRunner();
  TempDir dir;
  SimProcess sim;
  std::string port;  // the camera's, once it is started
};

// The line `check` prints for a file of these bytes.
std::string CheckValueLine(const std::vector<uint8_t>& bytes);

// The host's sha256sum on the file `name` in `folder`, run there with
// `mode` ("", "-b", "--tag"): the list as a maker publishes it.
std::string Sha256sumList(const std::string& folder, const std::string& mode, const std::string& name);
// The file's SHA-256 as the host's sha256sum gives it.
std::string FileSha256(const std::string& path);
