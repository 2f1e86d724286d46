// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "link/clock.h"
#include "link/output_drain.h"
#include "tests/support/virtual_clock.h"

namespace {

TEST(LineTime, TenBitTimesPerByteRoundedUp) {
  const struct {
    uint64_t bytes;
    uint32_t rate;
    uint64_t us, ms;
  } cases[] = {
      {0, 38400, 0, 0},
      {1, 38400, 261, 1},           // 260.4 us
      {1030, 38400, 268'230, 269},  // 268.23 ms
      {1, 9600, 1042, 2},
      {3840, 38400, 1'000'000, 1000},
      {1, 0, 10'000'000, 10'000},  // a rate of 0 counts as 1 bit/s
      {1'000'000'000, 57600, 173'611'111'112, 173'611'112},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes at " << c.rate);
    EXPECT_EQ(LineTimeUs(c.bytes, c.rate), c.us);
    EXPECT_EQ(LineTimeMs(c.bytes, c.rate), c.ms);
  }
}

TEST(TotalLimit, MultiplierPerByteAndConstantSaturated) {
  const struct {
    uint32_t multiplier, constant;
    size_t count;
    bool limited;
    uint32_t ms;
  } cases[] = {
      {0, 0, 100, false, 0},
      {50, 0, 1, true, 50},
      {50, 0, 1030, true, 51'500},
      {0, 300, 1030, true, 300},
      {2, 10, 5, true, 20},
      {UINT32_MAX, UINT32_MAX, 3, true, UINT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multiplier << " x " << c.count << " + " << c.constant);
    uint32_t ms = 0;
    EXPECT_EQ(TotalLimit(c.multiplier, c.constant, c.count, ms), c.limited);
    EXPECT_EQ(ms, c.ms);
  }
}

// Records every wait, so a test sees how the drain was cut up.
class SliceClock : public VirtualClock {
 public:
  void WaitMs(uint32_t ms) override {
    longestMs = std::max(longestMs, ms);
    ++waits;
    VirtualClock::WaitMs(ms);
  }
  uint32_t longestMs = 0;
  int waits = 0;
};

// A driver queue that sends at the line rate from when the test starts, or
// never (a line held by flow control), and may fail.
struct DrainCase {
  const char* name;
  uint32_t bytes;
  uint32_t rate;
  bool stalled;
  bool limited;
  uint32_t limitMs;
  int failAtQuery;  // 0: never
  bool ok;
  uint32_t left;
  uint32_t minMs, maxMs;  // how long the wait took
};

void PrintTo(const DrainCase& c, std::ostream* os) { *os << c.name; }

class OutputDrainTest : public ::testing::TestWithParam<DrainCase> {};

TEST_P(OutputDrainTest, WaitsTheLineTimeWithinTheLimit) {
  const DrainCase& c = GetParam();
  SliceClock clock;
  const uint64_t startUs = clock.NowUs();
  const uint32_t startMs = clock.NowMs();
  int queries = 0;
  const auto query = [&](uint32_t& queued) {
    if (++queries == c.failAtQuery) return false;
    const uint64_t sent = c.stalled ? 0 : (clock.NowUs() - startUs) * c.rate / (kBitsPerByte * 1'000'000);
    queued = static_cast<uint32_t>(c.bytes - std::min<uint64_t>(sent, c.bytes));
    return true;
  };
  uint32_t left = 12345;
  EXPECT_EQ(AwaitOutputDrain(startMs, c.limited, c.limitMs, c.rate, query, left), c.ok);
  if (c.ok) {
    EXPECT_EQ(left, c.left);
  }
  const uint32_t tookMs = clock.NowMs() - startMs;
  EXPECT_GE(tookMs, c.minMs);
  EXPECT_LE(tookMs, c.maxMs);
}

INSTANTIATE_TEST_SUITE_P(
    Queues, OutputDrainTest,
    ::testing::Values(
        DrainCase{"empty at once", 0, 38400, false, true, 50, 0, true, 0, 0, 0},
        // 100 bytes at 38400 bit/s need 26.04 ms.
        DrainCase{"drains at the line rate", 100, 38400, false, true, 5000, 0, true, 0, 27, 28},
        DrainCase{"drains without a limit", 100, 38400, false, false, 0, 0, true, 0, 27, 28},
        // 1030 bytes at 9600 bit/s need 1073 ms: more than the limit.
        DrainCase{"the limit ends a slow drain", 1030, 9600, false, true, 500, 0, true, 550, 500, 500},
        DrainCase{"the limit ends a stalled queue", 100, 38400, true, true, 200, 0, true, 100, 200, 200},
        DrainCase{"a failed first query", 100, 38400, false, true, 5000, 1, false, 0, 0, 0},
        // Two waits of the queue's line time (27 ms each), then the query fails.
        DrainCase{"a failed later query", 100, 38400, true, true, 5000, 3, false, 0, 54, 54}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// A limit that passed before the drain began leaves at once, whatever is queued.
TEST(OutputDrain, ALimitAlreadyPassedReturnsAtOnce) {
  SliceClock clock;
  const uint32_t startMs = clock.NowMs();
  clock.WaitMs(300);
  clock.waits = 0;
  uint32_t left = 0;
  const auto query = [](uint32_t& queued) {
    queued = 7;
    return true;
  };
  EXPECT_TRUE(AwaitOutputDrain(startMs, true, 100, 38400, query, left));
  EXPECT_EQ(left, 7u);
  EXPECT_EQ(clock.waits, 0);
}

}  // namespace
