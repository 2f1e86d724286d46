// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_sleep.h"

#include <windows.h>

#include <algorithm>

namespace {

using DelayCall = LONG(NTAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);

constexpr uint64_t kTicksPerUs = 10;  // the delay call's unit is 100 ns
// About 12.7 days; the cap keeps the product with kTicksPerUs far inside a signed 64-bit interval.
constexpr uint64_t kLongestUs = uint64_t{1} << 40;

DelayCall FindDelayCall() {
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  // Looked up at run time; a null result sends Win32SleepUs to Sleep, in milliseconds rounded up.
  FARPROC call = ::GetProcAddress(ntdll, "NtDelayExecution");
  return reinterpret_cast<DelayCall>(reinterpret_cast<void*>(call));
}

}  // namespace

void Win32SleepUs(uint64_t us) {
  // The lookup runs once, at the first sleep.
  static const DelayCall delay = FindDelayCall();
  us = std::min(us, kLongestUs);
  if (delay != nullptr) {
    // A negative interval is relative to now.
    LARGE_INTEGER interval;
    // 1500 us becomes -15000.
    interval.QuadPart = -static_cast<LONGLONG>(us * kTicksPerUs);
    delay(FALSE, &interval);
    return;
  }
  ::Sleep(static_cast<DWORD>(std::min<uint64_t>((us + 999) / 1000, INFINITE - 1)));
}
