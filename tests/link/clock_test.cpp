// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "link/clock.h"
#include "tests/support/virtual_clock.h"

namespace {

// Checks pauses and elapsed time at millisecond and microsecond precision, including the wrap of
// the 32-bit clock. Constructing a VirtualClock makes it the current clock until it is destroyed,
// so the pauses advance simulated time and the results can be compared exactly. The last test
// installs none and runs on the system clock.
struct Pause {
  uint32_t startMs;
  uint32_t ms;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Pause& c, std::ostream* os) { *os << "from " << c.startMs << " ms for " << c.ms << " ms"; }

class PauseTest : public ::testing::TestWithParam<Pause> {};

// The sum is cut to 32 bits as the clock is: 0xFFFFFF00 + 1000 wraps to 744, and 0xFFFFFFF6 + 10
// to 0.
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
  // The returned 600 has lost its microseconds, so this bound checks that the clock itself got
  // there.
  EXPECT_GE(clock.NowUs(), 600000u);
}

// Pauses end at their deadline to the microsecond, never early and never a
// rounded-up millisecond late.
TEST(Pause, UntilADeadlineEndsExactlyThere) {
  // The starts and waits mix fractions: 500.700 ms plus 99.300 ms ends on a whole millisecond,
  // 500.300 ms plus 25.001 ms at 525.301.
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
  // Taking the time left as an unsigned difference without comparing first would turn these 10
  // microseconds into a near endless wait.
  PauseUntilUs(now - 10);
  EXPECT_EQ(clock.NowUs(), now);
}

TEST(Pause, ElapsedIsCorrectAcrossTheWrap) {
  // Unsigned subtraction carries over the wrap: 16 ms up to zero and 16 ms after it make 32.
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

TEST(SystemClock, ZeroPauseReturnsAFreshReadingAtOnce) {
  const uint32_t before = NowMs();
  const uint32_t after = PauseMs(0);
  // Real time passes between the two readings, so a few milliseconds are allowed instead of
  // equality.
  EXPECT_LE(ElapsedMs(before, after), 5u);
}

}  // namespace
