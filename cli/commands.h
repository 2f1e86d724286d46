#pragma once
#include <ostream>

#include "cli/cli_options.h"
#include "cli/terminal_ui.h"

class SerialBackend;

// The three commands; each returns the exit status.
int RunUpdateCommand(const CliOptions& options, SerialBackend& backend, TerminalUi::Terminal terminal);
int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out, std::ostream& err);
int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err);

