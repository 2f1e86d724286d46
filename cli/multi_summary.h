// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/child_process.h"
#include "workflow/json_line.h"

// One camera of an update over several ports, as its child's JSON lines
// tell it: what the live line, the summary table and the JSON summary show.
struct PortRun {
  std::string port;    // as given: "COM2", a device path
  std::string device;  // its /dev/serial/by-id name or USB serial number where known
  std::string cameraId, versionBefore, fileVersion;
  bool statusRead = false;
  int percent = -1;  // none yet
  int blocks = 0;
  uint32_t startMs = 0, progressStartMs = 0, endMs = 0;
  // The child's outcome name ("installed", "failed", ...); empty while it
  // runs, and for a child that ended without one. "skipped" for a port
  // --port all left alone (locked, held).
  std::string outcome;
  std::string message;
  // The message as the user reads it where the catalogue cannot give it
  // whole (a skipped port's holder: "locked by minicom (pid 12)"); empty
  // for a message ShownMessage translates.
  std::string shownMessage;
  int exitStatus = -1;
  int64_t durationMs = -1;  // the child's own count, once it told it
  std::optional<ChildEnd> end;  // once the child has ended
  std::string errorsTail;       // the end of what the child wrote on standard error

  // Takes one JSON line of the child; false when it is not one.
  bool Take(const Json& event, uint32_t nowMs);
  [[nodiscard]] bool Done() const { return !outcome.empty() || end.has_value(); }
  // The outcome the summary names, in the user's language: the child's, or
  // how it ended without one.
  [[nodiscard]] std::string OutcomeText() const;
  // The message in the user's language.
  [[nodiscard]] std::string MessageText() const;
  // The exit status a single update on this port ended with.
  [[nodiscard]] int Status() const;
};

// A child's outcome name ("installed", "wrong-file") as a word in the
// user's language; the name itself in English.
[[nodiscard]] std::string OutcomeWord(const std::string& outcome);
// A child's message (English, as its JSON carries it) in the user's language
// where the catalogue has it.
[[nodiscard]] std::string ShownMessage(const std::string& english);

// 0 when every camera installed the file; otherwise the status of the first
// port in the order given that failed. With --port all (`everyPort`) a port
// where no camera answered does not count, and when no port had one the
// run did not find a camera (1).
[[nodiscard]] int MultiExitStatus(const std::vector<PortRun>& runs, bool everyPort);
// The port whose status that is; none when it is 0 or no camera was found.
[[nodiscard]] const PortRun* FirstFailure(const std::vector<PortRun>& runs, bool everyPort);

// The table at the end:
//   port    device              camera                        version      outcome    time
//   COM1    A50285BI            NORVO JT605 ZOOM DEMO CAMERA  1.05 → 1.06  installed  3:36
[[nodiscard]] std::string SummaryTable(const std::vector<PortRun>& runs);
// The same as the summary object of --json, a row a port.
[[nodiscard]] Json SummaryJson(const std::vector<PortRun>& runs);
