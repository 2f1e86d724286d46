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

// A closing console window counts as a second press: a confirmed stop.
constexpr uint32_t kCloseCountsAs = 2;
// Windows ends the program soon after the close handler returns (about 5 s
// after the window closed); until then the run may end the download and
// send the camera its end command.
constexpr DWORD kCloseGraceMs = 4500;
// How long a read broken by Ctrl+C waits for the handler (another thread)
// to have counted the press.
constexpr uint32_t kHandlerLagMs = 200;

HANDLE runEnded = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interruptCount.fetch_add(1, std::memory_order_relaxed);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      interruptCount.fetch_add(kCloseCountsAs, std::memory_order_relaxed);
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

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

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

std::unique_ptr<SerialBackend> SystemBackend() {
  static Win32Waiter waiter;
  return std::make_unique<Win32SerialBackend>(waiter);
}

// The standard waiter until this side has a waiter of its own.
Waiter& RunWaiter() { return CurrentWaiter(); }

void Exit(int status) {
  if (runEnded) ::SetEvent(runEnded);
  std::_Exit(status);
}

}  // namespace console
