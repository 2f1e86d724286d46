#pragma once
#include <ostream>

#include "cli/cli_options.h"
#include "cli/port_report.h"
#include "cli/terminal_ui.h"
#include "platform/com_port_names.h"

class SerialBackend;

// The commands; each returns the exit status.
int RunUpdateCommand(const CliOptions& options, SerialBackend& backend, TerminalUi::Terminal terminal);
// `inspect` gives the facts for the messages (the system's when empty).
int RunInfoCommand(const CliOptions& options, SerialBackend& backend, std::ostream& out, std::ostream& err,
                   const PortInspector& inspect = {});
int RunCheckCommand(const CliOptions& options, std::ostream& out, std::ostream& err);
int RunPortsCommand(std::ostream& out, const PortSystem& system);

// Closes the port a running `info` holds (its line settings restored, its
// lock released), for an exit that does not unwind; `update` closes its own.
void ReleaseOpenPort();

