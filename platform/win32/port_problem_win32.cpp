// SPDX-License-Identifier: GPL-2.0-or-later
// The port problems on Windows: what its codes mean for a serial port, and
// its own words for them.
#include <windows.h>

#include "platform/port_problem.h"
#include "platform/win32/utf8.h"

PortProblem ClassifyWindowsCode(uint32_t code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return PortProblem::None;
    // No such port; or a name that opens but has no serial device behind
    // it (GetCommState then refuses the handle).
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_HANDLE:
      return PortProblem::NoDevice;
    // Windows opens a port for one program at a time: another has it.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortProblem::InUse;
    // The adapter was pulled out or its driver gave up mid-run.
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
      return PortProblem::Vanished;
    default:
      return PortProblem::Other;
  }
}

std::string WindowsCodeText(uint32_t code) {
  LPWSTR text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
  if (text != nullptr) ::LocalFree(text);
  // The system's texts end in a full stop and a line break.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ' || wide.back() == L'.'))
    wide.pop_back();
  if (wide.empty()) return "error " + std::to_string(code);
  return WideToUtf8(wide);
}

// Every user may open a COM port on Windows; a refusal means another
// program has it, and that cause says all there is to say.
std::string PortProblemAdvice(PortProblem, TextTranslation) { return {}; }
