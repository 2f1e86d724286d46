// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_options.h"
#include "cli/port_report.h"
#include "cli/terminal_ui.h"
#include "platform/com_port_names.h"
#include "workflow/update_history.h"

// What ends `info` early: the SIGINTs so far and the terminating signal's
// name (null while none came). Read at each wake-up of the link's waits.
struct StopSignals {
  std::function<uint32_t()> interrupts;
  std::function<const char*()> termination;
};

struct FileDigests;
class HistoryStore;
class SerialBackend;
class UpdateRecorder;

// The commands; each returns the exit status. With options.json, `out`
// receives JSON lines only and every message goes to `err`.
// `recorder` (may be null) is told what the update run reaches; `digests`
// (may be null: none computed) are checked again on the file the run loads.
[[nodiscard]] int RunUpdateCommand(const CliOptions& options, SerialBackend& backend,
                                   TerminalUi::Terminal terminal, UpdateRecorder* recorder = nullptr,
                                   const FileDigests* digests = nullptr);
// Before `update` opens any port: the exit status of a file whose header and
// size are right but whose SHA-256 differs from a published one (the reason
// on `err`, with --json the file and outcome lines on `out`); none to go on.
[[nodiscard]] std::optional<int> RefuseByDigest(const CliOptions& options, const FileDigests& digests,
                                                std::ostream& out, std::ostream& err);
// `inspect` gives the facts for the messages (the system's when empty). A
// camera that answers no status query but the handshake is waiting for
// firmware: that is said (with the attempt of `history` that left it so,
// and where `placeOf` tells the port's device and adapter) and the exit
// status is 0. A stop (`stops`) ends it at once with 130, the port closed.
[[nodiscard]] int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out,
                                 std::ostream& err, const PortInspector& inspect = {}, HistoryStore* history = nullptr,
                                 const std::function<AdapterPlace(const std::string& port)>& placeOf = {},
                                 const StopSignals& stops = {});
[[nodiscard]] int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err);
[[nodiscard]] int RunPortsCommand(const CliOptions& options, std::ostream& out, const PortSystem& system);

[[nodiscard]] int RunHistoryCommand(const CliOptions& options, HistoryStore& store, std::ostream& out,
                                    std::ostream& err);
