#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "cli/console.h"
#include "platform/posix_serial_backend.h"

namespace {

std::atomic<uint32_t> interruptCount{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "counted from a signal handler");

extern "C" void OnInterrupt(int) { interruptCount.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

namespace console {

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

void Prepare() {}

// No SA_RESTART: a Ctrl+C breaks a read of the terminal, so a question
// waiting for its answer quits at once.
void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
}

uint32_t Interrupts() { return interruptCount.load(std::memory_order_relaxed); }

bool IsTerminal(Stream stream) {
  const int fd = stream == Stream::In ? STDIN_FILENO : stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
  return isatty(fd) == 1;
}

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

void SetVariable(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

std::unique_ptr<SerialBackend> SystemBackend() { return std::make_unique<PosixSerialBackend>(); }

void Exit(int status) { std::_Exit(status); }

}  // namespace console
