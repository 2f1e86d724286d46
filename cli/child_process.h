// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The children of a run over several ports: one jt605fw-cli per camera,
// each with its standard output and standard error on pipes of its own, all
// watched by one wait (poll on POSIX, WaitForMultipleObjects on Windows), so
// a child that floods, hangs or dies never holds up the reading of another.
// One file per system (child_process_posix.cpp, child_process_win32.cpp).

// How a child ended.
struct ChildEnd {
  bool exited = false;  // false: killed by a signal
  int status = 0;       // the exit status, or the signal's number
  // "exit status 4", "killed by signal 9 (SIGKILL)".
  [[nodiscard]] std::string Text() const;
};

// What told the parent to stop: forwarded to every child.
enum class StopSignal { None, Terminate, Hangup };
[[nodiscard]] const char* StopSignalName(StopSignal stop);  // "SIGTERM", "SIGHUP"

struct ChildHappening {
  enum class Kind { Output, Errors, Ended, Interrupt, Stop, Input };
  Kind kind = Kind::Output;
  size_t child = 0;   // Output, Errors, Ended
  std::string bytes;  // Output, Errors: what came; Input: the line, without its end
  bool inputEnded = false;  // Input: standard input ended (no line)
  ChildEnd end;       // Ended
  StopSignal stop = StopSignal::None;  // Stop
};

class ChildSet {
 public:
  // Catches Ctrl+C (counted, the children see it themselves), SIGTERM and
  // SIGHUP (POSIX) or a closing console (Windows, a Hangup stop) for as long
  // as the set lives.
  ChildSet();
  ~ChildSet();  // a child still running is killed and reaped
  ChildSet(const ChildSet&) = delete;
  ChildSet& operator=(const ChildSet&) = delete;

  // Starts `argv` (argv[0] the program's path) with standard input from the
  // null device; its index, or none with the cause in `error`.
  [[nodiscard]] bool Start(const std::vector<std::string>& argv, size_t& index, std::string& error);

  // Everything that has happened, waiting at most `timeoutMs` (-1: until
  // something does) for the first; empty on a timeout. With `watchInput` a
  // line of standard input counts too. A child counts as Ended only once
  // both its pipes are closed and it has exited.
  [[nodiscard]] std::vector<ChildHappening> Wait(int timeoutMs, bool watchInput);

  void Forward(size_t child, StopSignal stop);
  // The last resort for a child that no longer answers its own stop.
  void Kill(size_t child);
  [[nodiscard]] bool Running(size_t child) const;

  struct State;

 private:
  std::unique_ptr<State> state;
};

// The path of the running program, to start its children from.
[[nodiscard]] std::string OwnProgramPath(const std::string& argv0);
