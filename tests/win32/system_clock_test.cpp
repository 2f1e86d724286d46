// SPDX-License-Identifier: GPL-2.0-or-later
// The waits of a Windows program on the real clock: a pause sleeps to its
// deadline, never before it, and a wake-up from another thread (as the
// console control handler's) ends it when the front end says stop.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "link/clock.h"
#include "platform/win32/win32_waiter.h"

namespace {

uint64_t ThreadCpuUs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  auto us = [](const FILETIME& t) { return ((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 10; };
  return us(kernel) + us(user);
}

class Win32WaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    timeBeginPeriod(1);
    SetSystemWaiter(&waiter);
  }
  void TearDown() override {
    SetSystemWaiter(nullptr);
    timeEndPeriod(1);
  }
  Win32Waiter waiter;
};

// Also under a millisecond, where the system counts its time-out in whole
// ones: a pause sleeps, it never spins and never ends early.
TEST_F(Win32WaiterTest, APauseSleepsToItsDeadlineAndNeverEndsEarly) {
  const uint64_t cpuBefore = ThreadCpuUs();
  const uint64_t wallBefore = NowUs();
  for (const uint64_t us : {0u, 150u, 700u, 1'000u, 1'300u, 4'000u}) {
    for (int i = 0; i < 5; ++i) {
      const uint64_t deadline = NowUs() + us;
      EXPECT_EQ(PauseUntilUs(deadline), WaitEnd::Deadline);
      EXPECT_GE(NowUs(), deadline) << us << " us";
    }
  }
  const uint64_t wallUs = NowUs() - wallBefore;
  const uint64_t cpuUs = ThreadCpuUs() - cpuBefore;
  // Spinning takes the whole wall time; a sleep nearly none of it.
  EXPECT_LT(cpuUs, wallUs / 4) << "CPU " << cpuUs << " us of " << wallUs << " us";
}

// The console control handler runs on a thread of its own: its wake-up ends
// the pause when the front end turns it into a stop, and only then.
TEST_F(Win32WaiterTest, AWakeUpFromAnotherThreadEndsThePauseOnlyAsAStop) {
  struct Host : WaitHost {
    bool stop = false;
    int asked = 0;
    bool Woken() override {
      ++asked;
      return stop;
    }
  } host;
  waiter.SetHost(&host);
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "a stop" : "no stop");
    host.stop = stop;
    host.asked = 0;
    const uint64_t start = NowUs();
    const uint64_t deadline = start + 300'000;
    std::thread handler([&] {
      ::Sleep(30);
      waiter.Wake();
    });
    const WaitEnd end = PauseUntilUs(deadline);
    handler.join();
    EXPECT_EQ(host.asked, 1);
    if (stop) {
      EXPECT_EQ(end, WaitEnd::Stop);
      EXPECT_LT(NowUs(), deadline) << "the stop did not wait for the deadline";
      EXPECT_TRUE(waiter.Stopping());
      EXPECT_EQ(PauseUntilUs(NowUs() + 100'000), WaitEnd::Stop) << "a stop holds";
      waiter.Resume();
    } else {
      EXPECT_EQ(end, WaitEnd::Deadline);
      EXPECT_GE(NowUs(), deadline);
    }
  }
  waiter.SetHost(nullptr);
}

// A wake-up that came while nothing waited is not lost: the next wait asks
// the front end at once.
TEST_F(Win32WaiterTest, AWakeUpBeforeTheWaitIsSeenByIt) {
  struct StopHost : WaitHost {
    bool Woken() override { return true; }
  } host;
  waiter.SetHost(&host);
  waiter.Wake();
  const uint64_t start = NowUs();
  EXPECT_EQ(waiter.SleepUntil(start + 1'000'000), WaitEnd::Stop);
  EXPECT_LT(NowUs() - start, 500'000u);
  waiter.Resume();
  waiter.SetHost(nullptr);
}

// A transfer's event ends the wait as Ready.
TEST_F(Win32WaiterTest, AnEventEndsTheWaitAsReady) {
  const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  std::thread driver([&] {
    ::Sleep(20);
    ::SetEvent(event);
  });
  const uint64_t start = NowUs();
  EXPECT_EQ(waiter.WaitFor(event, UINT64_MAX), WaitEnd::Ready);
  driver.join();
  EXPECT_GE(NowUs() - start, 15'000u);
  ::CloseHandle(event);
}

}  // namespace
