// SPDX-License-Identifier: GPL-2.0-or-later
// The system clock on Windows, whose sleeps come in whole milliseconds: the
// last stretch of a pause must be slept, not spun through.
#include <windows.h>

#include <gtest/gtest.h>

#include "link/clock.h"

namespace {

uint64_t ThreadCpuUs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto us = [](const FILETIME& t) { return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10; };
  return us(kernel) + us(user);
}

TEST(SystemClockOnWindows, ShortPausesSleepRatherThanSpin) {
  timeBeginPeriod(1);
  // The first pause may find out how this system sleeps.
  PauseUntilUs(NowUs() + 3'000);
  const uint64_t cpuBefore = ThreadCpuUs();
  const uint64_t wallBefore = NowUs();
  for (int i = 0; i < 40; ++i) PauseUntilUs(NowUs() + 1'500);
  const uint64_t wallUs = NowUs() - wallBefore;
  const uint64_t cpuUs = ThreadCpuUs() - cpuBefore;
  timeEndPeriod(1);
  EXPECT_GE(wallUs, 40u * 1'500u);
  // Spinning takes the whole wall time; a sleep nearly none of it.
  EXPECT_LT(cpuUs, wallUs / 4) << "CPU " << cpuUs << " us of " << wallUs << " us";
}

}  // namespace
