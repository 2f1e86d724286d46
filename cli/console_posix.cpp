// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "cli/console.h"
#include "platform/posix_serial_backend.h"
#include "platform/posix_waiter.h"

namespace {

std::atomic<uint32_t> interruptCount{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "counted from a signal handler");

// The first SIGTERM or SIGHUP, 0 before one came.
std::atomic<int> terminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The waiter's eventfd, for the handlers: the one thing of the program a
// signal handler can reach.
std::atomic<int> wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");

void WakeWaits() {
  const int fd = wakeFd.load(std::memory_order_relaxed);
  const uint64_t one = 1;
  // A full counter (never in practice) wakes the wait as well.
  if (fd >= 0 && write(fd, &one, sizeof one) < 0) return;
}

extern "C" void OnInterrupt(int) {
  const int saved = errno;
  interruptCount.fetch_add(1, std::memory_order_relaxed);
  WakeWaits();
  errno = saved;
}

extern "C" void OnTerminate(int signal) {
  const int saved = errno;
  int none = 0;
  terminationSignal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
  WakeWaits();
  errno = saved;
}

}  // namespace

namespace console {

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

// The camera's gaps are timed to the microsecond; the default 50 us slack
// of the timers would be added to every pause.
void Prepare() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// No SA_RESTART: a Ctrl+C breaks a read of the terminal, so a question
// waiting for its answer quits at once. SIGTERM and SIGHUP end the run the
// way a confirmed Ctrl+C does, so the port is released and its settings
// restored.
void CatchInterrupts() {
  wakeFd.store(static_cast<PosixWaiter&>(RunWaiter()).WakeFd(), std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = OnTerminate;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

uint32_t Interrupts() { return interruptCount.load(std::memory_order_relaxed); }

Waiter& RunWaiter() {
  static PosixWaiter waiter;
  return waiter;
}

const char* Termination() {
  switch (terminationSignal.load(std::memory_order_relaxed)) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
  }
}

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

}  // namespace console
