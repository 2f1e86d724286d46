// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/workflow/temp_files.h"

// One run of jt605fw-cli (or another program) as a process, its standard
// input from /dev/null (no terminal), its output in files of `dir`. It
// inherits this process's environment.
class CliProcess {
 public:
  explicit CliProcess(const TempDir& dir, std::string program = JT605FW_CLI_PATH);
  ~CliProcess();  // kills it if it still runs

  bool Start(const std::vector<std::string>& args);
  // The exit status; -1 when it ended by a signal.
  int Wait();
  // Waits (up to `seconds`) until standard output (or error) holds `text`.
  bool AwaitOutput(const std::string& text, int seconds, bool onError = false);
  // Waits (up to `seconds`) until `holds` is true of standard output (or error).
  bool AwaitOutput(const std::function<bool(const std::string&)>& holds, int seconds, bool onError = false);

  void Interrupt() { Signal(2 /* SIGINT */); }
  void Signal(int signal);
  pid_t Pid() const { return pid; }
  std::string Out() const;
  std::string Err() const;

 private:
  std::string program, outPath, errPath;
  pid_t pid = -1;
};

struct Result {
  int status;
  std::string out, err;
};

Result RunCli(const TempDir& dir, const std::vector<std::string>& args,
              const std::string& program = JT605FW_CLI_PATH);

std::string ReadAll(const std::string& path);
