// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <mmsystem.h>
#include <shellapi.h>

#include <string>

#include "shell/win32/jt605fw_app.h"
#include "shell/win32/progress_snapshot.h"
#include "link/clock.h"
#include "platform/com_port_names.h"
#include "platform/win32/utf8.h"
#include "platform/system_history_store.h"
#include "platform/system_language.h"
#include "res/catalogue.h"
#include "shell/win32/painting_waiter.h"
#include "shell/win32/system_serial_backend.h"
#include "workflow/update_history.h"

#ifndef JT605FW_VERSION
#define JT605FW_VERSION "1.0.0"
#endif

namespace {
constexpr wchar_t kSnapshotOption[] = L"--render-progress";

// The port behind "COM3" ("COM12" when JT605FW_COM3 names it), for the history.
std::string DeviceOf(const std::string& port) {
  const int number = ComPortNumber(port);
  return number ? ResolveComPort(number).value_or("") : "";
}

// A history that cannot be written is only a warning: a windowed program has
// no terminal, so it goes to the debugger's output.
void HistoryWarning(const std::string& warning) {
  OutputDebugStringW(Utf8ToWide("jt605fw: " + warning + "\n").c_str());
}
}  // namespace

// The command line is read in UTF-16, so every file name arrives whole.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments != nullptr && count == 3 && std::wstring(arguments[1]) == kSnapshotOption) {
    const std::wstring folder = arguments[2];
    LocalFree(arguments);
    return WriteProgressSnapshots(folder);
  }
  if (arguments != nullptr) LocalFree(arguments);
  res::UseLanguage(res::ChooseLanguage(SystemLanguagePreferences(), res::BuiltInCatalogues()));
  // The default 15.6 ms timer would stretch every short wait of the protocol.
  const bool finerTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
  // Every wait of the link, on the line or on the clock, keeps the windows
  // painted.
  PaintingWaiter waiter;
  SetSystemWaiter(&waiter);
  auto backend = MakeSystemSerialBackend(waiter);
  // Every attempt is kept in the history before its outcome is shown. The
  // system's port list names no adapter's serial number.
  const std::unique_ptr<HistoryStore> store = MakeSystemHistoryStore();
  UpdateHistory history(*store, ProgramIdentity{"jt605fw", JT605FW_VERSION, DeviceOf, {}}, HistoryWarning);
  const int status = RunDesktopProgram(*backend, DescribeSystemComPort, &history);
  SetSystemWaiter(nullptr);
  if (finerTimer) timeEndPeriod(1);
  return status;
}
