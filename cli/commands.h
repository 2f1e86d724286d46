#pragma once
#include <ostream>

#include "cli/cli_options.h"
#include "cli/terminal_ui.h"

class HistoryStore;
class SerialBackend;
class UpdateRecorder;

// The commands; each returns the exit status. With options.json, `out`
// receives JSON lines only and every message goes to `err`.
// `recorder` (may be null) is told what the update run reaches.
int RunUpdateCommand(const CliOptions& options, SerialBackend& backend, TerminalUi::Terminal terminal,
                     UpdateRecorder* recorder = nullptr);
int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out, std::ostream& err);
int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

int RunHistoryCommand(const CliOptions& options, HistoryStore& store, std::ostream& out, std::ostream& err);
