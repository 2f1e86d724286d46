// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include "link/wait.h"

// The waits of a Windows program: one WaitForMultipleObjects on the event of
// the transfer under way (when there is one) and the program's wake-up
// event, to an absolute deadline on the monotonic clock. The system counts
// the time-out in whole milliseconds; it is asked rounded up, so with the
// 1 ms system timer the programs set a wait ends a little after its
// deadline (under Wine 8, 0.1 to 0.6 ms after it), and one the system ends
// early sleeps again for the rest.
class Win32Waiter : public Waiter {
 public:
  Win32Waiter();
  ~Win32Waiter() override;
  Win32Waiter(const Win32Waiter&) = delete;
  Win32Waiter& operator=(const Win32Waiter&) = delete;

  [[nodiscard]] WaitEnd SleepUntil(uint64_t deadlineUs) override { return WaitFor(nullptr, deadlineUs); }
  // Sets the wake-up event: safe from a console control handler or any
  // other thread.
  void Wake() override;
  // As SleepUntil, and Ready as soon as `event` (null: none) is signalled.
  [[nodiscard]] WaitEnd WaitFor(HANDLE event, uint64_t deadlineUs);
  // The wake-up event, for a handler that cannot reach the waiter.
  [[nodiscard]] HANDLE WakeEvent() const { return wake; }

 protected:
  // Blocks on `handles` for at most `ms` and answers as
  // WaitForMultipleObjects does; an answer past the handles (WAIT_OBJECT_0 +
  // count) means the wait was woken for something it has dealt with itself
  // and goes on. A window's waiter wakes for its paint messages there.
  virtual DWORD Block(DWORD count, const HANDLE* handles, DWORD ms);

 private:
  HANDLE wake;
};
