// SPDX-License-Identifier: GPL-2.0-or-later
// jt605fw-cli: the update procedure in a terminal.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "cli/child_process.h"
#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/file_digests.h"
#include "cli/json_events.h"
#include "cli/multi_update.h"
#include "cli/terminal_ui.h"
#include "cli/waiting_notice.h"
#include "link/clock.h"
#include "link/serial_device.h"
#include "platform/com_port_names.h"
#include "platform/port_inventory.h"
#include "platform/port_lock.h"
#include "platform/system_history_store.h"
#include "platform/system_language.h"
#include "platform/tracing_backend.h"
#include "res/catalogue.h"
#include "workflow/history_store.h"
#include "workflow/json_line.h"
#include "workflow/run_watcher.h"
#include "workflow/update_history.h"
#include "workflow/utf8_path.h"

#ifndef JT605FW_VERSION
// Takes one command from its arguments to its exit status. Help, version, check and ports return
// before the history store is made, and history returns before there is a serial backend. An
// update checks its digests first and, with several ports, goes on in RunMultiUpdate, so the rest
// of main serves a run on a single port. That part chooses the backend, wraps it when a trace is
// wanted, installs the signal handling and lends its local objects to the command until it
// returns.
#define JT605FW_VERSION "1.0.0"
#endif

namespace {

// The program's waits for the run: the signal handlers wake them.
class InstalledWaiter {
 public:
  InstalledWaiter() { SetSystemWaiter(&console::RunWaiter()); }
  ~InstalledWaiter() { SetSystemWaiter(nullptr); }
  // Not copyable: the destructor of a copy would clear the waiter while the first object still
  // stands for it.
  InstalledWaiter(const InstalledWaiter&) = delete;
  InstalledWaiter& operator=(const InstalledWaiter&) = delete;
};

// A run that ends before its command starts: with --json, its outcome line.
int EndEarly(bool json, const char* outcome, const std::string& message, int status) {
  // Without --json nothing is printed here, so the caller has to write what the user reads before
  // calling.
  if (json) std::cout << JsonOutcomeLine(outcome, message, status);
  return status;
}

// The device behind "COM3", for the history and the JSON lines.
std::string DeviceOf(const std::string& port) {
  // A number of 0 means that the name is no COM slot; that, and a slot that resolves to nothing,
  // both give an empty string.
  const int number = ComPortNumber(port);
  return number ? ResolveComPort(number).value_or("") : "";
}

std::string SerialOf(const std::string& port) { return AdapterSerialOf(port, SystemPorts()); }

AdapterPlace PlaceOf(const std::string& port) { return AdapterPlace{port, DeviceOf(port), SerialOf(port)}; }

// Standard error, because with --json standard output carries only JSON lines.
void HistoryWarning(const std::string& text) { std::cerr << "jt605fw-cli: " << text << "\n" << std::flush; }

}  // namespace

int main(int argc, char** argv) {
  console::Prepare();
  // Comes before the parsing, as the usage error and the help are already shown in the user's
  // language.
  res::UseLanguage(res::ChooseLanguage(SystemLanguagePreferences(), res::BuiltInCatalogues()));
  const std::vector<std::string> args = console::Arguments(argc, argv);
  const ParsedCommandLine parsed = ParseCommandLine(args);
  // parsed.json stands apart from the options, so a command line that failed to parse can still
  // end with a JSON outcome line.
  if (!parsed.options) {
    std::cerr << "jt605fw-cli: " << parsed.shownError << "\n\n"
              << SynopsisText() << res::Tr("Run 'jt605fw-cli --help' for the commands, options and exit statuses.") << "\n";
    return EndEarly(parsed.json, "usage-error", parsed.error, cli_exit::kUsage);
  }
  const CliOptions& options = *parsed.options;
  switch (options.command) {
    case CliOptions::Command::Help:
      // With --json the help is for a person reading standard error.
      (options.json ? std::cerr : std::cout) << UsageText();
      return EndEarly(options.json, "ok", "", 0);
    case CliOptions::Command::Version:
      if (options.json) {
        std::cout << JsonLine(Json{{"event", "version"}, {"program", "jt605fw-cli"}, {"version", JT605FW_VERSION}});
      } else {
        std::cout << "jt605fw-cli " << JT605FW_VERSION << "\n";
      }
      return EndEarly(options.json, "ok", "", 0);
    case CliOptions::Command::Check:
      return RunCheckCommand(options, std::cout, std::cerr);
    case CliOptions::Command::Ports:
      return RunPortsCommand(options, std::cout, SystemPorts());
    default:
      break;
  }
  const std::unique_ptr<HistoryStore> historyStore = MakeSystemHistoryStore();
  if (options.command == CliOptions::Command::History) {
    return RunHistoryCommand(options, *historyStore, std::cout, std::cerr);
  }

  // The file's published digests are checked before any port is opened: a
  // file that differs never gets as far as the camera.
  std::optional<FileDigests> digests;
  if (options.command == CliOptions::Command::Update) {
    // Filled for an update only; the update branch at the end of main dereferences it without a
    // check.
    digests = PublishedDigests(options, std::cerr);
    if (const std::optional<int> refused = RefuseByDigest(options, *digests, std::cout, std::cerr)) return *refused;
    if (options.SeveralPorts()) {
      const MultiTerminal terminal{&std::cout, &std::cerr, console::IsTerminal(console::Stream::Out),
                                   console::IsTerminal(console::Stream::In)};
      // Each port gets a child process running this same program with one --port and --json, hence
      // the program's own path. Such a child takes the single-port way below.
      return RunMultiUpdate(options, OwnProgramPath(argv[0]), PlanPorts(options, SystemPorts()), terminal);
    }
  }

  // A device path stands in for the COM slot the run is given.
  if (!options.devicePath.empty()) {
    // With a portIndex of 3 this sets JT605FW_COM3 to the path. It is done before the command can
    // open the port.
    console::SetVariable("JT605FW_COM" + std::to_string(options.portIndex), options.devicePath);
  }

  // The order of these declarations matters: locals are destroyed in reverse, so the tracing
  // wrapper goes before the stream it writes to and the backend it wraps.
  std::unique_ptr<SerialBackend> system = console::SystemBackend();
  std::ofstream trace;
  std::unique_ptr<TracingBackend> tracing;
  SerialBackend* backend = system.get();
  if (!options.traceFile.empty()) {
    // A trace already at this path is overwritten. If the file cannot be opened the run ends here,
    // before the command starts.
    trace.open(PathFromUtf8(options.traceFile), std::ios::out | std::ios::trunc);
    if (!trace) {
      // Only marked for translation here: the terminal gets the translated text, the JSON line the
      // English one.
      const char* cannotWrite = N_("cannot write the trace file %s");
      std::cerr << "jt605fw-cli: " << res::Filled(res::Tr(cannotWrite), {options.traceFile}) << "\n";
      return EndEarly(options.json, "trace-unwritable", res::Filled(cannotWrite, {options.traceFile}),
                      cli_exit::kUsage);
    }
    tracing = std::make_unique<TracingBackend>(*system, trace);
    backend = tracing.get();
  }

  console::CatchInterrupts();
  const InstalledWaiter waits;
  int status = 0;
  if (options.command == CliOptions::Command::Info) {
    status = RunInfoCommand(options, *backend, std::cout, std::cerr, {}, historyStore.get(), PlaceOf,
                            StopSignals{console::Interrupts, console::Termination});
  } else {
    UpdateHistory history(*historyStore, ProgramIdentity{"jt605fw-cli", JT605FW_VERSION, DeviceOf, SerialOf},
                          HistoryWarning);
    JsonUpdateEvents events(std::cout, &history, DeviceOf);
    events.sums = &digests->sums;
    TerminalUi::Terminal terminal;
    // With --json standard output carries the JSON lines alone; what the
    // user reads goes to standard error.
    terminal.out = options.json ? &std::cerr : &std::cout;
    terminal.err = &std::cerr;
    terminal.outIsTty = console::IsTerminal(options.json ? console::Stream::Err : console::Stream::Out);
    terminal.errIsTty = console::IsTerminal(console::Stream::Err);
    terminal.inIsTty = console::IsTerminal(console::Stream::In);
    terminal.readLine = console::ReadAnswer;
    terminal.interrupts = console::Interrupts;
    terminal.termination = console::Termination;
    // With --json the notice wraps events, which was given the history, while without it the
    // notice wraps the history directly. The cast gives both branches of the conditional one type.
    WaitingNotice notice(options.json ? static_cast<UpdateRecorder&>(events) : history, *historyStore,
                         *terminal.out, options.json ? &std::cout : nullptr, PlaceOf);
    // Written by terminal.stopped, read by the watcher during the run and by main after it. Both
    // lambdas hold a reference, so it has to outlive the command.
    std::optional<std::string> stopWhy;
    RunWatcher watcher(notice, [&stopWhy] { return stopWhy; });
    // Set before the terminal is moved into RunUpdateCommand.
    terminal.stopped = [&stopWhy](const std::string& why) { stopWhy = why; };
    status = RunUpdateCommand(options, *backend, std::move(terminal), &watcher, &*digests);
    // A run stopped before it had an attempt still ends with its outcome line.
    if (options.json && stopWhy) events.Stopped(*stopWhy);
  }
  return status;
}
