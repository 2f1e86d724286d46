// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "link/clock.h"
#include "tests/support/virtual_clock.h"

namespace {

struct Pause {
  uint32_t startMs;
  uint32_t ms;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Pause& c, std::ostream* os) { *os << "from " << c.startMs << " ms for " << c.ms << " ms"; }

class PauseTest : public ::testing::TestWithParam<Pause> {};

TEST_P(PauseTest, LastsItsFullLengthAndReturnsTheClock) {
  VirtualClock clock(GetParam().startMs);
  const uint32_t end = PauseMs(GetParam().ms);
  EXPECT_EQ(end, static_cast<uint32_t>(GetParam().startMs + GetParam().ms));
  EXPECT_EQ(end, NowMs());
  EXPECT_EQ(clock.WaitedMs(), GetParam().ms);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PauseTest,
                         ::testing::Values(Pause{1000, 0}, Pause{1000, 1}, Pause{1000, 2000},
                                           // Across the wrap of the 32-bit clock.
                                           Pause{0xFFFFFF00u, 1000}, Pause{0xFFFFFFFFu, 1},
                                           Pause{0xFFFFFFF6u, 10}));

TEST(Pause, MidMillisecondStartStillWaitsWholeMilliseconds) {
  VirtualClock clock(500);
  clock.AdvanceUs(999);  // 500.999 ms
  EXPECT_EQ(PauseMs(100), 600u);
  EXPECT_GE(clock.NowUs(), 600000u);
}

// Pauses end at their deadline to the microsecond, never early and never a
// rounded-up millisecond late.
TEST(Pause, UntilADeadlineEndsExactlyThere) {
  const struct {
    uint64_t startOffsetUs;  // into the millisecond
    uint64_t waitUs;
  } cases[] = {{0, 0}, {0, 1}, {700, 99'300}, {999, 100'000}, {300, 25'001}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waitUs);
    VirtualClock clock(500);
    clock.AdvanceUs(c.startOffsetUs);
    const uint64_t deadline = clock.NowUs() + c.waitUs;
    PauseUntilUs(deadline);
    EXPECT_EQ(clock.NowUs(), deadline);
    EXPECT_EQ(clock.WaitedUs(), c.waitUs);
  }
}

TEST(Pause, ADeadlinePassedAlreadyReturnsAtOnce) {
  VirtualClock clock(500);
  const uint64_t now = clock.NowUs();
  PauseUntilUs(now - 10);
  EXPECT_EQ(clock.NowUs(), now);
}

TEST(Pause, ElapsedIsCorrectAcrossTheWrap) {
  EXPECT_EQ(ElapsedMs(0xFFFFFFF0u, 0x10u), 0x20u);
  EXPECT_EQ(ElapsedMs(5, 5), 0u);
}

TEST(VirtualClockInstall, InstallsAndRestoresTheSystemClock) {
  Clock* before = &CurrentClock();
  {
    VirtualClock clock(42);
    EXPECT_EQ(&CurrentClock(), &clock);
    EXPECT_EQ(NowMs(), 42u);
  }
  EXPECT_EQ(&CurrentClock(), before);
}

}  // namespace

namespace {

int idleRuns = 0;
void CountIdle() { ++idleRuns; }

TEST(IdleHook, RunsTheInstalledHookAndNothingWithoutOne) {
  idleRuns = 0;
  RunIdleHook();
  SetIdleHook(&CountIdle);
  RunIdleHook();
  RunIdleHook();
  SetIdleHook(nullptr);
  RunIdleHook();
  EXPECT_EQ(idleRuns, 2);
}

// Waits are cut into the slices the installed hook asks for; without a hook
// they are not cut at all.
TEST(IdleHook, TheSliceIsTheHooksOwn) {
  const struct {
    IdleHook hook;
    uint32_t askedMs;
    uint32_t sliceMs;
  } cases[] = {
      {nullptr, 100, kNoIdleSliceMs},
      {&CountIdle, kIdleSliceMs, kIdleSliceMs},
      {&CountIdle, 100, 100},
      {&CountIdle, 0, 1},  // a slice of 0 would spin
      {nullptr, kIdleSliceMs, kNoIdleSliceMs},
  };
  for (const auto& c : cases) {
    SetIdleHook(c.hook, c.askedMs);
    EXPECT_EQ(IdleSliceMs(), c.sliceMs) << c.askedMs;
  }
  SetIdleHook(&CountIdle);
  EXPECT_EQ(IdleSliceMs(), kIdleSliceMs) << "a window's slice unless asked otherwise";
  SetIdleHook(nullptr);
}

TEST(SystemClock, ZeroPauseReturnsAFreshReadingAtOnce) {
  const uint32_t before = NowMs();
  const uint32_t after = PauseMs(0);
  EXPECT_LE(ElapsedMs(before, after), 5u);
}

// A long wait is cut into idle slices, and its last millisecond is a slice
// of its own, so the wake at the deadline follows a short sleep.
TEST(WaitSlices, TheFinalMillisecondIsSleptOnItsOwn) {
  const struct {
    uint64_t nowUs, deadlineUs, nextUs;
  } cases[] = {
      {0, 100'000, 25'000},          // a whole idle slice first
      {80'000, 100'000, 99'000},     // the slice stops short of the final one
      {98'500, 100'000, 99'000},     // up to the final slice
      {99'000, 100'000, 100'000},    // the final slice: to the deadline
      {99'700, 100'000, 100'000},
      {100'000, 100'000, 100'000},   // due already
      {0, 500, 500},                 // a wait shorter than the final slice
      {0, 1'500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nowUs << " -> " << c.deadlineUs);
    EXPECT_EQ(NextSliceEndUs(c.nowUs, c.deadlineUs), c.nextUs);
  }
}

// Without a hook there is nothing to run between slices: the wait is one
// sleep to the final slice and one to the deadline; a terminal's longer
// slice is kept as asked.
TEST(WaitSlices, TheHooksOwnSliceOrNoneDecidesTheLength) {
  EXPECT_EQ(NextSliceEndUs(0, 100'000, kNoIdleSliceMs), 99'000u);
  EXPECT_EQ(NextSliceEndUs(99'000, 100'000, kNoIdleSliceMs), 100'000u);
  EXPECT_EQ(NextSliceEndUs(0, 1'000'000, 100), 100'000u);
  EXPECT_EQ(NextSliceEndUs(0, 100'000, 100), 99'000u);
}

// Where sleeps come in whole milliseconds the last slice runs to the
// deadline: slept apart, the final millisecond would end a whole one late.
TEST(WaitSlices, WholeMillisecondSleepsTakeTheRestInOnePiece) {
  const struct {
    uint64_t nowUs, deadlineUs;
    uint32_t sliceMs;
    uint64_t nextUs;
  } cases[] = {
      {0, 100'000, 100, 100'000},           // a terminal's pause: one sleep
      {0, 100'000, kNoIdleSliceMs, 100'000},
      {0, 100'000, kIdleSliceMs, 25'000},   // a window's: slices, the last one whole
      {80'000, 100'000, kIdleSliceMs, 100'000},
      {0, 300'000, 100, 100'000},
      {99'500, 100'000, 100, 100'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nowUs << " -> " << c.deadlineUs << " in " << c.sliceMs << " ms slices");
    EXPECT_EQ(NextSliceEndUs(c.nowUs, c.deadlineUs, c.sliceMs, true), c.nextUs);
  }
}

// Where sleeps come in whole milliseconds, a rest under one is asked as one
// (asked as it is, it would return at once and the wait would spin).
TEST(SleepAsk, WholeMillisecondsRoundUpTheRest) {
  const struct {
    uint64_t nowUs, untilUs;
    bool whole;
    uint64_t askUs;
  } cases[] = {
      {0, 900, false, 900},       {0, 900, true, 1'000},     {0, 1'000, true, 1'000},
      {0, 1'001, true, 2'000},    {1, 25'000, true, 25'000}, {0, 24'999, false, 24'999},
      {5'000, 5'000, true, 0},    {6'000, 5'000, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nowUs << " -> " << c.untilUs << (c.whole ? " whole" : ""));
    EXPECT_EQ(SleepAskUs(c.nowUs, c.untilUs, c.whole), c.askUs);
  }
}

}  // namespace
