// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_waiter.h"

#include <algorithm>

#include "link/clock.h"

namespace {

// Whole milliseconds from `nowUs` to `deadlineUs`, rounded up so the wait
// never ends before it; INFINITE for no deadline.
DWORD TimeoutMs(uint64_t nowUs, uint64_t deadlineUs) {
  if (deadlineUs == UINT64_MAX) return INFINITE;
  const uint64_t ms = (deadlineUs - nowUs + kClockUsPerMs - 1) / kClockUsPerMs;
  return static_cast<DWORD>(std::min<uint64_t>(ms, INFINITE - 1));
}

}  // namespace

// Auto-reset: the wait that sees the wake-up takes it back.
Win32Waiter::Win32Waiter() : wake(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

Win32Waiter::~Win32Waiter() {
  // Nothing waits on it any more; a failed close leaves nothing behind.
  if (wake != nullptr) static_cast<void>(::CloseHandle(wake));
}

void Win32Waiter::Wake() {
  // Nothing to do about a refusal in a handler: the wait then ends at its
  // deadline or with its transfer, as without the wake-up.
  if (wake != nullptr) static_cast<void>(::SetEvent(wake));
}

WaitEnd Win32Waiter::WaitFor(HANDLE event, uint64_t deadlineUs) {
  if (Stopping()) return WaitEnd::Stop;
  HANDLE handles[2];
  DWORD count = 0;
  if (event != nullptr) handles[count++] = event;
  const DWORD wakeIndex = count;
  if (wake != nullptr) handles[count++] = wake;
  for (;;) {
    const uint64_t now = NowUs();
    if (deadlineUs != UINT64_MAX && now >= deadlineUs) return WaitEnd::Deadline;
    const DWORD ms = TimeoutMs(now, deadlineUs);
    const DWORD answer = Block(count, handles, ms);
    if (answer == WAIT_FAILED) {
      // Only a handle that is no longer valid makes the system refuse: a
      // transfer's own result then tells what became of it, and a sleep
      // keeps its deadline without the wake-up.
      if (event != nullptr) return WaitEnd::Ready;
      ::Sleep(ms);
      continue;
    }
    // A time-out: the clock says whether it is due. Past the handles: dealt
    // with by Block.
    if (answer == WAIT_TIMEOUT || answer >= WAIT_OBJECT_0 + count) continue;
    const DWORD index = answer - WAIT_OBJECT_0;
    if (index != wakeIndex) return WaitEnd::Ready;
    if (HandleWake()) return WaitEnd::Stop;
  }
}

DWORD Win32Waiter::Block(DWORD count, const HANDLE* handles, DWORD ms) {
  return ::WaitForMultipleObjects(count, handles, FALSE, ms);
}
