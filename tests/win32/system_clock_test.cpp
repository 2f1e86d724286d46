// SPDX-License-Identifier: GPL-2.0-or-later
// The system clock on Windows, where the programs install the system's delay
// call: the last stretch of a pause must be slept, not spun through.
#include <windows.h>

#include <gtest/gtest.h>

#include "link/clock.h"
#include "platform/win32/win32_sleep.h"

namespace {

uint64_t ThreadCpuUs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto us = [](const FILETIME& t) { return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10; };
  return us(kernel) + us(user);
}

// The system's delay call the programs install.
TEST(SystemClockOnWindows, ShortPausesSleepRatherThanSpin) {
  timeBeginPeriod(1);
  {
    SetSystemSleep(Win32SleepUs);
    const uint64_t cpuBefore = ThreadCpuUs();
    const uint64_t wallBefore = NowUs();
    for (int i = 0; i < 40; ++i) PauseUntilUs(NowUs() + 1'500);
    const uint64_t wallUs = NowUs() - wallBefore;
    const uint64_t cpuUs = ThreadCpuUs() - cpuBefore;
    EXPECT_GE(wallUs, 40u * 1'500u);
    // Spinning takes the whole wall time; a sleep nearly none of it.
    EXPECT_LT(cpuUs, wallUs / 4) << "CPU " << cpuUs << " us of " << wallUs << " us";
  }
  SetSystemSleep(nullptr);
  timeEndPeriod(1);
}

// A pause is never short: the delay call never returns before its time,
// also under a millisecond.
TEST(SystemClockOnWindows, TheSystemsDelayNeverEndsEarly) {
  for (const uint64_t us : {0u, 150u, 700u, 1'300u}) {
    for (int i = 0; i < 5; ++i) {
      const uint64_t before = NowUs();
      Win32SleepUs(us);
      EXPECT_GE(NowUs() - before, us);
    }
  }
}

}  // namespace
