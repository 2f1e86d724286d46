// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/multi_summary.h"
#include "platform/com_port_names.h"

// `update` over several ports: one child `jt605fw-cli update --port P
// --json` a camera, all at once, each with the whole procedure on its own
// port, so that what goes wrong on one (a crash, a hang, a vanished device)
// cannot stop, slow or garble another. The parent reads every child's JSON
// lines and shows them; it asks the same-version question once for all.

// The ports the run goes to, in order: the ones given, or for --port all
// every one of COM1..COM9 that is there, with the ones locked or held by
// another program listed as skipped.
[[nodiscard]] std::vector<PortRun> PlanPorts(const CliOptions& options, const PortSystem& system);

struct MultiTerminal {
  std::ostream* out = nullptr;  // the live lines or the event lines, the summary; with --json the JSON lines
  std::ostream* err = nullptr;  // the question, warnings
  bool outIsTty = false;
  bool inIsTty = false;  // the same-version question can be answered
};

// Runs the children of `program` (this program's path) and returns the exit
// status of the whole run.
[[nodiscard]] int RunMultiUpdate(const CliOptions& options, const std::string& program, std::vector<PortRun> runs,
                                 const MultiTerminal& terminal);
