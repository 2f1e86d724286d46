// jt605fw-cli: the update procedure in a terminal.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/json_events.h"
#include "cli/run_watcher.h"
#include "cli/terminal_ui.h"
#include "link/clock.h"
#include "platform/port_lock.h"
#include "platform/com_port_names.h"
#include "platform/system_history_store.h"
#include "platform/posix_serial_backend.h"
#include "platform/tracing_backend.h"
#include "workflow/update_history.h"

#ifndef JT605FW_VERSION
#define JT605FW_VERSION "1.0.0"
#endif

namespace {

std::atomic<uint32_t> interruptCount{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "counted from a signal handler");
// The first SIGTERM or SIGHUP, 0 before one came.
std::atomic<int> terminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

std::ofstream* traceStream = nullptr;
// The update run under way: an interrupted run still leaves its record (and
// with --json its outcome line).
RunWatcher* runWatcher = nullptr;

extern "C" void OnInterrupt(int) { interruptCount.fetch_add(1, std::memory_order_relaxed); }

extern "C" void OnTerminate(int signal) {
  int none = 0;
  terminationSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
}

const char* TerminationName() {
  switch (terminationSignal.load(std::memory_order_relaxed)) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
  }
}

// No SA_RESTART: a Ctrl+C breaks a read of the terminal, so a question
// waiting for its answer quits at once. SIGTERM and SIGHUP (a service
// manager stopping us, the terminal closed) end the run the way a confirmed
// Ctrl+C does, so the port is released and its settings restored.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = OnTerminate;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

[[noreturn]] void QuitNow(int status) {
  // Nothing unwinds after this: close the port and remove the lock here.
  ReleaseOpenPort();
  ReleaseAllPortLocks();
  if (runWatcher) runWatcher->Interrupted();
  std::cout.flush();
  std::cerr.flush();
  if (traceStream) traceStream->flush();
  std::_Exit(status);
}

// One line from standard input; none at its end or when a signal broke it.
std::optional<std::string> ReadAnswer() {
  std::string line;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(STDIN_FILENO, &c, 1);
    if (got < 0) return std::nullopt;  // EINTR from Ctrl+C included
    if (got == 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

// While `info` waits on the line, Ctrl+C, SIGTERM and SIGHUP end it at once.
void InfoIdle() {
  if (const char* name = TerminationName()) {
    std::cerr << "Ended by " << name << ".\n";
    QuitNow(cli_exit::kInterrupted);
  }
  if (interruptCount.load(std::memory_order_relaxed) == 0) return;
  std::cerr << "Interrupted.\n";
  QuitNow(cli_exit::kInterrupted);
}

// The device behind "COM3", for the history and the JSON lines.
std::string DeviceOf(const std::string& port) {
  const int number = ComPortNumber(port);
  return number ? ResolveComPort(number).value_or("") : "";
}

void HistoryWarning(const std::string& text) { std::cerr << "jt605fw-cli: " << text << "\n" << std::flush; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedCommandLine parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::cerr << "jt605fw-cli: " << parsed.error << "\n\n" << UsageText();
    return cli_exit::kUsage;
  }
  const CliOptions& options = *parsed.options;
  switch (options.command) {
    case CliOptions::Command::Help:
      std::cout << UsageText();
      return 0;
    case CliOptions::Command::Version:
      std::cout << "jt605fw-cli " << JT605FW_VERSION << "\n";
      return 0;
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

  // A device path stands in for the COM slot the run is given.
  if (!options.devicePath.empty()) {
    const std::string variable = "JT605FW_COM" + std::to_string(options.portIndex);
    setenv(variable.c_str(), options.devicePath.c_str(), 1);
  }

  PosixSerialBackend posix;
  std::ofstream trace;
  std::unique_ptr<TracingBackend> tracing;
  SerialBackend* backend = &posix;
  if (!options.traceFile.empty()) {
    trace.open(options.traceFile, std::ios::out | std::ios::trunc);
    if (!trace) {
      std::cerr << "jt605fw-cli: cannot write the trace file " << options.traceFile << "\n";
      return cli_exit::kUsage;
    }
    traceStream = &trace;
    tracing = std::make_unique<TracingBackend>(posix, trace);
    backend = tracing.get();
  }

  CatchInterrupts();
  // The camera's gaps are timed to the microsecond; the default 50 us slack
  // of the timers would be added to every pause.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  int status = 0;
  if (options.command == CliOptions::Command::Info) {
    SetIdleHook(InfoIdle);
    status = RunInfoCommand(options, *backend, std::cout, std::cerr);
    SetIdleHook(nullptr);
  } else {
    UpdateHistory history(*historyStore, ProgramIdentity{"jt605fw-cli", JT605FW_VERSION, DeviceOf}, HistoryWarning);
    JsonUpdateEvents events(std::cout, &history, DeviceOf);
    TerminalUi::Terminal terminal;
    // With --json standard output carries the JSON lines alone; what the
    // user reads goes to standard error.
    terminal.out = options.json ? &std::cerr : &std::cout;
    terminal.err = &std::cerr;
    terminal.outIsTty = isatty(options.json ? STDERR_FILENO : STDOUT_FILENO) == 1;
    terminal.errIsTty = isatty(STDERR_FILENO) == 1;
    terminal.inIsTty = isatty(STDIN_FILENO) == 1;
    terminal.readLine = ReadAnswer;
    terminal.interrupts = [] { return interruptCount.load(std::memory_order_relaxed); };
    terminal.termination = TerminationName;
    terminal.quitNow = [](int code) { QuitNow(code); };
    RunWatcher watcher(options.json ? static_cast<UpdateRecorder&>(events) : history);
    runWatcher = &watcher;
    status = RunUpdateCommand(options, *backend, std::move(terminal), &watcher);
    runWatcher = nullptr;
  }
  traceStream = nullptr;
  return status;
}
