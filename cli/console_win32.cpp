// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>
// after windows.h
#include <mmsystem.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "cli/console.h"
#include "link/clock.h"
#include "platform/win32/utf8.h"
#include "platform/win32/win32_serial_backend.h"
#include "platform/win32/win32_waiter.h"

namespace {

std::atomic<uint32_t> interruptCount{0};
// The run waiter's wake-up event, for the handler: it runs on a thread of
// its own that the system starts, and reaches nothing else of the program.
std::atomic<HANDLE> wakeEvent{nullptr};

// A closing console window counts as a second press: a confirmed stop.
constexpr uint32_t kCloseCountsAs = 2;
// Windows ends the program soon after the close handler returns (about 5 s
// after the window closed); until then the run unwinds: the end command when
// it is due, the line's settings restored, the lock and the history record.
constexpr DWORD kCloseGraceMs = 4500;
// How long a read broken by Ctrl+C waits for the handler (another thread)
// to have counted the press.
constexpr uint32_t kHandlerLagMs = 200;

HANDLE runEnded = nullptr;

void Count(uint32_t presses) {
  interruptCount.fetch_add(presses, std::memory_order_relaxed);
  // A refused SetEvent leaves the wait to end by itself; nothing to do here.
  if (const HANDLE wake = wakeEvent.load(std::memory_order_relaxed)) static_cast<void>(::SetEvent(wake));
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Count(1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Count(kCloseCountsAs);
      if (runEnded) ::WaitForSingleObject(runEnded, kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

HANDLE StandardHandle(console::Stream stream) {
  switch (stream) {
    case console::Stream::In: return ::GetStdHandle(STD_INPUT_HANDLE);
    case console::Stream::Out: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    default: return ::GetStdHandle(STD_ERROR_HANDLE);
  }
}

void EndTimerPeriod() { ::timeEndPeriod(1); }

}  // namespace

namespace console {

// The wide command line: argv in the ANSI code page cannot hold every file
// name (a name outside that code page arrives as question marks).
std::vector<std::string> Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(WideToUtf8(wide[i]));
  ::LocalFree(wide);
  return args;
}

void Prepare() {
  ::SetConsoleOutputCP(CP_UTF8);
  // The default 15.6 ms timer would stretch every short wait of the protocol.
  if (::timeBeginPeriod(1) == TIMERR_NOERROR) std::atexit(EndTimerPeriod);
  runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atexit([] {
    if (runEnded) ::SetEvent(runEnded);
  });
}

void CatchInterrupts() {
  wakeEvent.store(static_cast<Win32Waiter&>(RunWaiter()).WakeEvent(), std::memory_order_relaxed);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

uint32_t Interrupts() { return interruptCount.load(std::memory_order_relaxed); }

const char* Termination() { return nullptr; }

bool IsTerminal(Stream stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(StandardHandle(stream), &mode) != FALSE;
}

std::optional<std::string> ReadAnswer() {
  const uint32_t before = Interrupts();
  std::string line;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) {
      // Ctrl+C ends a console read as if the input had ended; the press is
      // counted by the handler a moment later.
      const bool console = IsTerminal(Stream::In);
      for (uint32_t waited = 0; console && Interrupts() == before && waited < kHandlerLagMs; ++waited) ::Sleep(1);
      if (Interrupts() != before || line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    if (c != '\r') line += static_cast<char>(c);
  }
}

void SetVariable(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableW(Utf8ToWide(name).c_str(), Utf8ToWide(value).c_str());
}

Waiter& RunWaiter() {
  static Win32Waiter waiter;
  return waiter;
}

std::unique_ptr<SerialBackend> SystemBackend() {
  return std::make_unique<Win32SerialBackend>(static_cast<Win32Waiter&>(RunWaiter()));
}

}  // namespace console
