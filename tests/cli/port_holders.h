// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <sys/types.h>

#include <string>

// The lock file that a program holding `device` leaves (in the tests' lock
// folder, see tests/support/test_lock_dir.h).
std::string LockFileOf(const std::string& device);

// Another program with a lock file on the port: a `sleep` we start and kill.
class LockingProgram {
 public:
  explicit LockingProgram(const std::string& device);
  ~LockingProgram() { Stop(); }
  LockingProgram(const LockingProgram&) = delete;
  LockingProgram& operator=(const LockingProgram&) = delete;
  void Stop();
  pid_t Pid() const { return pid; }
  const std::string file;

 private:
  pid_t pid = -1;
};

// Another program that holds the port open, exclusive and flock()ed, without
// a lock file (as root, only the flock keeps us out).
class HoldingProgram {
 public:
  static constexpr const char* kName = "cam-holder";
  explicit HoldingProgram(const std::string& device);
  ~HoldingProgram();
  HoldingProgram(const HoldingProgram&) = delete;
  HoldingProgram& operator=(const HoldingProgram&) = delete;
  bool Holding() const { return holding; }
  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
  bool holding = false;
};
