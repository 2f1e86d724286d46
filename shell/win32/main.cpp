#include <windows.h>

#include <shellapi.h>

#include <string>

#include "shell/win32/jt605fw_app.h"
#include "shell/win32/progress_snapshot.h"
#include "shell/win32/system_serial_backend.h"

namespace {
constexpr wchar_t kSnapshotOption[] = L"--render-progress";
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
  auto backend = MakeSystemSerialBackend();
  return RunDesktopProgram(*backend, DescribeSystemComPort);
}
